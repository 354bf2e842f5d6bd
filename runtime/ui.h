// The GUI runtime's window and units on Win32: the window with its menu bar and timers, buttons,
// transparent labels, the animation box with its sprites, and animation objects; the wait
// cursor, the cursor position and the message loop.
//
// A window owns its units, which are made through its Add functions. Units are added in
// stacking order, the top one first: a unit lies above every unit added after it. Texts are GBK.
// Handlers run on the one UI thread, also from nested message loops (message boxes, pop-up menus,
// the command runner); an exception thrown by a handler is swallowed at the window procedure.
//
// After the window has been destroyed its units stay valid objects: setters do nothing and
// getters give the last values.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/picture.h"
#include "runtime/scoped_win.h"
#include "runtime/text.h"

struct Rgb {
  unsigned char r = 0;
  unsigned char g = 0;
  unsigned char b = 0;
};

// A font as LOGFONT describes it; height is the character height in pixels (a negative
// lfHeight). The other fields are LOGFONT's own values.
struct FontInfo {
  Text face;
  int height = 0;
  int weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int charset = 1;  // DEFAULT_CHARSET
  int outPrecision = 0;
  int clipPrecision = 0;
  int quality = 0;
  int pitchAndFamily = 0;
};

// Left, top, width, height in pixels of the window's client area.
struct Bounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

class Window;
class CartoonObject;
struct BoxCanvas;
struct UiAccess;  // the window procedures

// What the placed units share: a position in the window, read and written one value at a time.
class PlacedUnit {
 public:
  virtual ~PlacedUnit() = default;
  int Left() const { return bounds_.left; }
  int Top() const { return bounds_.top; }
  int Width() const { return bounds_.width; }
  int Height() const { return bounds_.height; }
  void SetLeft(int v);
  void SetTop(int v);
  void SetWidth(int v);
  void SetHeight(int v);
  const Bounds& GetBounds() const { return bounds_; }
  void SetBounds(const Bounds& b);

 protected:
  PlacedUnit(Window* owner, const Bounds& b) : owner_(owner), bounds_(b) {}
  // Called after the bounds changed; old is what they were.
  virtual void Moved(const Bounds& old) = 0;

  Window* owner_;
  Bounds bounds_;
};

// A plain push button with a caption in the default GUI font.
class Button : public PlacedUnit {
 public:
  Button(Window* owner, const Bounds& b, const Text& caption, int id);
  ~Button() override;
  Button(const Button&) = delete;
  Button& operator=(const Button&) = delete;

  void SetVisible(bool visible);
  bool Visible() const { return visible_; }
  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled_; }
  void SetCaption(const Text& caption);
  const Text& Caption() const { return caption_; }
  void SetClickHandler(std::function<void()> handler) { onClick_ = std::move(handler); }

  HWND Handle() const { return hwnd_; }

 private:
  friend class Window;  // hands it its clicks, and tells it when the window has gone
  void Moved(const Bounds& old) override;

  HWND hwnd_ = nullptr;
  int id_;
  Text caption_;
  bool visible_ = false;
  bool enabled_ = true;
  std::function<void()> onClick_;
};

// A label that draws only its text, left-aligned and wrapped at words, over whatever lies
// beneath it. It is no window of its own: the window and the boxes below it draw it.
class TransLabel : public PlacedUnit {
 public:
  TransLabel(Window* owner, const Bounds& b, Rgb colour, const FontInfo& font);
  ~TransLabel() override;
  TransLabel(const TransLabel&) = delete;
  TransLabel& operator=(const TransLabel&) = delete;

  void SetText(const Text& text);
  const Text& GetText() const { return text_; }
  void SetColour(Rgb colour);
  Rgb Colour() const { return colour_; }
  void SetVisible(bool visible);
  bool Visible() const { return visible_; }

  HFONT FontHandle() const { return font_; }

 private:
  friend class Window;  // paints it
  void Moved(const Bounds& old) override;
  // Has the window repaint a rectangle of its client area.
  void Repaint(const Bounds& b);
  // Draws the text onto dc, whose origin lies at (originX, originY) of the client area.
  void Paint(HDC dc, int originX, int originY) const;

  Text text_;
  Rgb colour_;
  ScopedFont font_;
  bool visible_ = true;
};

// A template for sprites, never shown itself. Its picture is decoded when it is set.
class CartoonObject {
 public:
  explicit CartoonObject(const Bounds& b) : bounds_(b) {}

  // An empty block, or one that cannot be decoded, leaves the object without a picture.
  void SetPicture(const Bytes& file);
  bool HasPicture() const { return picture_ && !picture_->Empty(); }
  const Picture* GetPicture() const { return picture_.get(); }
  void SetTransparency(int percent) { transparency_ = percent; }  // 0 is fully opaque
  int Transparency() const { return transparency_; }
  void SetZoom(int perMille) { zoom_ = perMille; }
  int Zoom() const { return zoom_; }
  void SetLayer(int layer) { layer_ = layer; }
  int Layer() const { return layer_; }
  // The object's own place; sprites do not use it.
  Bounds& Place() { return bounds_; }
  const Bounds& Place() const { return bounds_; }

 private:
  friend class CartoonBox;
  Bounds bounds_;
  std::shared_ptr<const Picture> picture_;
  int transparency_ = 0;
  int zoom_ = 1000;
  int layer_ = 0;
};

// The animation box: a canvas holding the background picture (at its natural size from the
// top-left corner, the rest in the background colour) and whatever text was drawn onto it, with
// sprites above the canvas and the labels that lie above the box on top.
class CartoonBox : public PlacedUnit {
 public:
  CartoonBox(Window* owner, const Bounds& b, Rgb background, Rgb textColour, const FontInfo& font);
  ~CartoonBox() override;
  CartoonBox(const CartoonBox&) = delete;
  CartoonBox& operator=(const CartoonBox&) = delete;

  // Sets the background picture from a picture file and draws the canvas afresh, which drops
  // any text drawn before. An undecodable file leaves only the background colour.
  void SetBackgroundPicture(const Bytes& file);
  // Draws text onto the canvas with the top-left corner of its first line at (x, y), in the
  // box's font and text colour on a transparent background, and repaints that area. An empty
  // text draws nothing.
  void DrawTextAt(int x, int y, const Text& text);
  // Adds a sprite copied from the object's picture and settings; returns its number, from 1.
  int AddSprite(const CartoonObject& object, int x, int y, bool visible = true,
                const Text& text = Text());
  int SpriteCount() const { return static_cast<int>(sprites_.size()); }
  // The right mouse button went down over the box: x and y in the box, the MK_ key state.
  void SetRightButtonDownHandler(std::function<void(int x, int y, int keys)> handler) {
    onRightButtonDown_ = std::move(handler);
  }

  HWND Handle() const { return hwnd_; }
  HFONT FontHandle() const { return font_; }

 private:
  friend struct UiAccess;  // the box's window procedure
  friend class Window;     // makes the box's window, and tells it when it has gone
  struct Sprite {
    std::shared_ptr<const Picture> picture;
    int x;
    int y;
    int transparency;
    int layer;
    bool visible;
    Text text;
  };
  void Moved(const Bounds& old) override;
  // Makes the box's window in its owner's, below the units added before it.
  void CreateChildWindow();
  // Draws the canvas for a size: the background colour, the picture from the top-left corner,
  // and, when keepDrawing, what the old canvas showed where the two overlap.
  void RenderCanvas(int width, int height, bool keepDrawing);

  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT OnSize(int width, int height);
  LRESULT OnPaint();
  LRESULT OnRightButtonDown(int x, int y, int keys);
  LRESULT OnNcDestroy(UINT msg, WPARAM wp, LPARAM lp);

  HWND hwnd_ = nullptr;
  Rgb background_;
  Rgb textColour_;
  ScopedFont font_;
  Picture picture_;
  std::unique_ptr<BoxCanvas> canvas_;  // what has been drawn
  std::unique_ptr<BoxCanvas> frame_;   // where a paint is put together before it is shown
  std::vector<Sprite> sprites_;
  std::function<void(int, int, int)> onRightButtonDown_;
};

// A window timer; it ticks from the window's start until the window is destroyed.
class Timer {
 public:
  Timer(int id, int intervalMs, std::function<void()> onTick)
      : id_(id), interval_(intervalMs), onTick_(std::move(onTick)) {}
  int Interval() const { return interval_; }

 private:
  friend class Window;
  int id_;
  int interval_;
  std::function<void()> onTick_;
};

// One entry of a menu tree: an item with a handler, a separator, or a sub-menu (items not empty).
struct MenuEntry {
  Text caption;
  std::function<void()> onChosen;
  std::vector<MenuEntry> items;
  bool separator = false;
};

// The window's menu bar. Items are known by their captions; the first item with the caption
// counts. Sub-menus can be disabled too, which makes their items unreachable.
class MenuBar {
 public:
  MenuBar(Window* owner, const std::vector<MenuEntry>& tree, int firstId);
  ~MenuBar();
  MenuBar(const MenuBar&) = delete;
  MenuBar& operator=(const MenuBar&) = delete;

  // False when no item has the caption.
  bool SetItemEnabled(const Text& caption, bool enabled);
  bool ItemEnabled(const Text& caption) const;
  // Opens the sub-menu with the caption as a pop-up with its top-left corner at the screen
  // point, and returns once it has closed; a pick runs the item's handler as from the menu bar.
  bool Popup(const Text& caption, int screenX, int screenY);

  HMENU Handle() const { return bar_; }

 private:
  friend class Window;  // hands it the picks, and tells it when the window has gone
  struct Item {
    Text caption;
    HMENU parent;
    unsigned position;
    HMENU subMenu;  // null for a plain item
    int id;
    std::function<void()> onChosen;
  };
  void Build(HMENU menu, const std::vector<MenuEntry>& tree, int* nextId);
  const Item* Find(const Text& caption) const;
  // Runs the handler of the plain item with the id; false when there is none.
  bool Chosen(int id);
  // The window has destroyed the bar and its sub-menus.
  void Gone();

  Window* owner_;
  HMENU bar_ = nullptr;
  std::vector<Item> items_;
};

struct WindowSetup {
  Text title;
  int width = 0;  // outer size; the window starts centred on the primary screen
  int height = 0;
  Rgb background{255, 255, 255};
  int iconResourceId = 0;  // an icon resource of the program file; 0 for none
  std::function<void()> onCreated;
  std::function<bool()> onMayClose;  // asked at every attempt to close; true lets it close
  std::function<void()> onResized;
  std::function<void()> onDestroying;
};

// A sizable top-level window. It is created hidden; Show() brings it up. Escape, Enter and F1
// do nothing special in it.
class Window {
 public:
  explicit Window(const WindowSetup& setup);
  ~Window();  // destroys the window if it is still there
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Units, added in stacking order: each lies below the ones added before it.
  Button* AddButton(const Bounds& b, const Text& caption);
  TransLabel* AddTransLabel(const Bounds& b, Rgb colour, const FontInfo& font);
  CartoonBox* AddCartoonBox(const Bounds& b, Rgb background, Rgb textColour, const FontInfo& font);
  CartoonObject* AddCartoonObject(const Bounds& b);
  Timer* AddTimer(int intervalMs, std::function<void()> onTick);
  MenuBar* SetMenuBar(const std::vector<MenuEntry>& tree);
  MenuBar* Menu() const { return menu_.get(); }

  // Shows the window, starts its timers, then runs the created and the resized handlers. From
  // then on the resized handler runs after every change of size.
  void Show();
  bool Exists() const { return hwnd_ != nullptr; }
  // Asks the window to close as its close box does, once the running handler has returned; the
  // may-close handler decides.
  void Close();
  int ClientWidth() const;
  int ClientHeight() const;

  HWND Handle() const { return hwnd_; }

 private:
  friend struct UiAccess;   // the window procedure
  friend class TransLabel;  // repaints where it lies
  friend class CartoonBox;  // has the labels above it painted
  enum class Kind { Button, Label, Box, Object };
  struct Entry {
    Kind kind;
    void* unit;
  };

  // Repaints a rectangle of the client area, the units in it included.
  void Invalidate(const Bounds& b);
  // Draws the labels that lie above unit (all labels for null) onto dc, whose origin lies at
  // (originX, originY) of the client area; the lowest label first.
  void PaintLabelsAbove(const void* unit, HDC dc, int originX, int originY) const;
  // The window has been destroyed: the units forget theirs.
  void Gone();

  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT OnSize();
  LRESULT OnClose();
  LRESULT OnDestroy();
  LRESULT OnTimer(WPARAM id);
  LRESULT OnCommand(WPARAM wp, LPARAM lp);
  LRESULT OnEraseBackground(HDC dc);
  LRESULT OnPaint();
  LRESULT OnSetCursor(WPARAM wp, LPARAM lp);

  HWND hwnd_ = nullptr;
  WindowSetup setup_;
  bool started_ = false;
  std::vector<Entry> stack_;  // top first
  std::vector<std::unique_ptr<Button>> buttons_;
  std::vector<std::unique_ptr<TransLabel>> labels_;
  std::vector<std::unique_ptr<CartoonBox>> boxes_;
  std::vector<std::unique_ptr<CartoonObject>> objects_;
  std::vector<std::unique_ptr<Timer>> timers_;
  std::unique_ptr<MenuBar> menu_;
};

// Runs the message loop until the last window of the tool is gone; returns the quit code.
int RunMessageLoop();

// The hourglass while the tool works for the user, over all of its windows.
void WaitCursorShow();
void WaitCursorRestore();

// The mouse cursor's position on the screen.
int CursorScreenX();
int CursorScreenY();
