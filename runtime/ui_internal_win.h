// Inside the Win32 GUI runtime: what the window, the box and the menu files share.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "runtime/ui.h"

// A top-down 32-bit DIB section selected into a memory DC of its own; pixels are 0x00RRGGBB.
struct BoxCanvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  uint32_t* bits = nullptr;
  int width = 0;
  int height = 0;

  BoxCanvas() = default;
  BoxCanvas(const BoxCanvas&) = delete;
  BoxCanvas& operator=(const BoxCanvas&) = delete;
  ~BoxCanvas();
  // Null for an empty size or when GDI cannot give the memory.
  static std::unique_ptr<BoxCanvas> Create(int width, int height);
};

// The dealings of the units with each other and with their window procedures.
struct UiAccess {
  // ui_window_win.cpp
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT OnWindowMessage(Window* w, UINT msg, WPARAM wp, LPARAM lp);
  static HWND Hwnd(const Window* w) { return static_cast<HWND>(w ? w->hwnd_ : nullptr); }
  // Repaints a rectangle of the client area, the units in it included.
  static void Invalidate(Window* w, const Bounds& b);
  // Draws the labels that lie above unit (all labels for null) onto dc, whose origin lies at
  // (originX, originY) of the client area; the lowest label first.
  static void PaintLabelsAbove(const Window* w, const void* unit, HDC dc, int originX,
                               int originY);
  static void PaintLabel(const TransLabel* label, HDC dc, int originX, int originY);
  // Puts a new child window below the units added before it.
  static void PlaceChild(Window* w, HWND child);
  static void Gone(Window* w);

  // ui_cartoon_win.cpp
  static LRESULT CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT OnBoxMessage(CartoonBox* box, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static void CreateBoxWindow(Window* w, CartoonBox* box);
  static void RenderCanvas(CartoonBox* box, int width, int height, bool keepDrawing);
  static void PaintBox(CartoonBox* box);

  // ui_menu_win.cpp
  static bool MenuChosen(MenuBar* menu, int id);
  static void MenuGone(MenuBar* menu);
};

extern const wchar_t kUiWindowClass[];
extern const wchar_t kUiBoxClass[];
void RegisterUiClasses();

HFONT CreateFontFromInfo(const FontInfo& font);
inline COLORREF ColourRef(Rgb c) { return RGB(c.r, c.g, c.b); }
inline RECT RectFromBounds(const Bounds& b) {
  return RECT{b.left, b.top, b.left + b.width, b.top + b.height};
}

// Runs a handler; nothing it throws gets out into a window procedure.
template <typename F, typename... Args>
void CallSafely(const F& handler, Args... args) {
  if (!handler) return;
  try {
    F copy = handler;  // the handler may replace itself while it runs
    copy(args...);
  } catch (...) {
  }
}
