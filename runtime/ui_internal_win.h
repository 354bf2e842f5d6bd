// Inside the Win32 GUI runtime: what the window, the box and the menu files share.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <utility>

#include "runtime/ui.h"

// A top-down 32-bit DIB section selected into a memory DC of its own; pixels are 0x00RRGGBB.
struct BoxCanvas {
  // Destroyed from the last member up: the bitmap is selected out before the DC and then the
  // bitmap are deleted.
  ScopedBitmap bitmap;
  ScopedMemoryDc dc;
  ScopedSelectObject selected;
  uint32_t* bits;
  int width;
  int height;

  BoxCanvas(ScopedBitmap b, ScopedMemoryDc d, uint32_t* pixels, int w, int h)
      : bitmap(std::move(b)),
        dc(std::move(d)),
        selected(dc, bitmap),
        bits(pixels),
        width(w),
        height(h) {}
  // Null for an empty size or when GDI cannot give the memory.
  static std::unique_ptr<BoxCanvas> Create(int width, int height);
};

// The window procedures of the window and the box, which hand each message to its unit.
struct UiAccess {
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
};

extern const wchar_t kUiWindowClass[];
extern const wchar_t kUiBoxClass[];
void RegisterUiClasses();

HFONT CreateFontFromInfo(const FontInfo& font);
// A new child window goes below the units added before it.
void PlaceAtBottom(HWND child);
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
