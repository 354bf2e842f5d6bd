// The window, its buttons, labels and timers, the message loop and the cursor.

#include <algorithm>

#include "runtime/gbk.h"
#include "runtime/ui_internal_win.h"

const wchar_t kUiWindowClass[] = L"QvApkWindow";
const wchar_t kUiBoxClass[] = L"QvApkCartoonBox";

namespace {

// Counts windows from WM_NCCREATE to WM_NCDESTROY. When it drops to zero, a quit message ends
// RunMessageLoop.
int g_live_windows = 0;
// Shared by every window of the program: while it is set, each window answers WM_SETCURSOR with
// the hourglass.
bool g_wait_cursor = false;

// Buttons get ids from 100 and menu items from 1000. OnCommand tells them apart by lParam, not by
// range. Timer ids count from 1 in each window.
constexpr int kFirstButtonId = 100;
constexpr int kFirstTimerId = 1;
constexpr int kFirstMenuId = 1000;

// Windowless units are skipped. SWP_NOZORDER keeps the stacking order made at creation.
void MoveChild(HWND hwnd, const Bounds& b) {
  if (!hwnd) return;
  SetWindowPos(hwnd, nullptr, b.left, b.top, std::max(b.width, 0), std::max(b.height, 0),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void RegisterUiClasses() {
  // Registers the classes once per process, on the first Window's construction.
  static bool done = false;
  if (done) return;
  done = true;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = UiAccess::WindowProc;
  wc.hInstance = instance;
  // One WNDCLASSEXW serves both classes: the box class keeps the instance and arrow cursor, and
  // changes only its procedure and name. hbrBackground stays null, so erasing is left to the code.
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kUiWindowClass;
  RegisterClassExW(&wc);
  // The box paints every pixel itself from a frame put together off screen.
  wc.style = 0;  // no double clicks: every right press is a press of its own
  wc.lpfnWndProc = UiAccess::BoxProc;
  wc.lpszClassName = kUiBoxClass;
  RegisterClassExW(&wc);
}

HFONT CreateFontFromInfo(const FontInfo& s) {
  // A negative height asks GDI for the character height rather than the cell height, so a height
  // of 12 becomes -12. A width of 0 lets GDI choose the aspect.
  return CreateFontW(-s.height, 0, 0, 0, s.weight, s.italic, s.underline, s.strikeOut,
                     static_cast<DWORD>(s.charset), static_cast<DWORD>(s.outPrecision),
                     static_cast<DWORD>(s.clipPrecision), static_cast<DWORD>(s.quality),
                     static_cast<DWORD>(s.pitchAndFamily), WideFromGbk(s.face).c_str());
}

void PlaceAtBottom(HWND child) {
  // HWND_BOTTOM puts the newest child under all its siblings; with WS_CLIPSIBLINGS, units added
  // earlier then cover it.
  SetWindowPos(child, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// --- Placed units ------------------------------------------------------------------------------

void PlacedUnit::SetBounds(const Bounds& b) {
  // bounds_ holds the new value before Moved runs, and the old value is passed to it. Bounds that
  // do not change call nothing.
  const Bounds old = bounds_;
  bounds_ = b;
  if (old.left != b.left || old.top != b.top || old.width != b.width || old.height != b.height)
    Moved(old);
}
// Each one-value setter goes through SetBounds, so every unit reacts to a change the same way.
void PlacedUnit::SetLeft(int v) { SetBounds({v, bounds_.top, bounds_.width, bounds_.height}); }
void PlacedUnit::SetTop(int v) { SetBounds({bounds_.left, v, bounds_.width, bounds_.height}); }
void PlacedUnit::SetWidth(int v) { SetBounds({bounds_.left, bounds_.top, v, bounds_.height}); }
void PlacedUnit::SetHeight(int v) { SetBounds({bounds_.left, bounds_.top, bounds_.width, v}); }

// --- Button ------------------------------------------------------------------------------------

Button::Button(Window* owner, const Bounds& b, const Text& caption, int id)
    : PlacedUnit(owner, b), id_(id), caption_(caption) {
  HWND parent = owner ? owner->Handle() : nullptr;
  if (!parent) return;
  // There is no WS_VISIBLE, so the button starts hidden, matching visible_; SetVisible shows it.
  // The id passed as hMenu comes back in LOWORD of WM_COMMAND.
  HWND h = CreateWindowExW(0, L"BUTTON", WideFromGbk(caption).c_str(),
                           WS_CHILD | WS_TABSTOP | WS_CLIPSIBLINGS | BS_PUSHBUTTON | BS_CENTER |
                               BS_VCENTER | BS_MULTILINE,
                           b.left, b.top, std::max(b.width, 0), std::max(b.height, 0), parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
  if (!h) return;
  hwnd_ = h;
  // The stock font belongs to the system and is never deleted.
  SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  PlaceAtBottom(h);
}

Button::~Button() {
  // After the window has gone, Window::Gone has cleared hwnd_, so a destroyed child is not
  // destroyed again.
  if (hwnd_) DestroyWindow(hwnd_);
}

void Button::SetVisible(bool visible) {
  visible_ = visible;
  // SW_SHOWNA shows the button without activating it, so the focus stays where it was.
  if (hwnd_) ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
}

void Button::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (hwnd_) EnableWindow(hwnd_, enabled);
}

void Button::SetCaption(const Text& caption) {
  caption_ = caption;
  if (hwnd_) SetWindowTextW(hwnd_, WideFromGbk(caption).c_str());
}

void Button::Moved(const Bounds&) { MoveChild(hwnd_, bounds_); }

// --- Transparent label -------------------------------------------------------------------------

TransLabel::TransLabel(Window* owner, const Bounds& b, Rgb colour, const FontInfo& font)
    : PlacedUnit(owner, b), colour_(colour), font_(CreateFontFromInfo(font)) {}

TransLabel::~TransLabel() = default;

void TransLabel::SetText(const Text& text) {
  // An unchanged text causes no repaint.
  if (text == text_) return;
  text_ = text;
  Repaint(bounds_);
}

void TransLabel::SetColour(Rgb colour) {
  colour_ = colour;
  Repaint(bounds_);
}

void TransLabel::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Repaint(bounds_);
}

// The old rectangle is repainted to uncover what lay beneath, and the new one to draw the label
// there.
void TransLabel::Moved(const Bounds& old) {
  Repaint(old);
  Repaint(bounds_);
}

void TransLabel::Repaint(const Bounds& b) {
  // Window::Invalidate reaches the child windows too, so boxes beneath the label rebuild their
  // copy of it.
  if (owner_) owner_->Invalidate(b);
}

void TransLabel::Paint(HDC dc, int originX, int originY) const {
  // An invisible, empty or sizeless label draws nothing.
  if (!visible_ || text_.empty() || bounds_.width <= 0 || bounds_.height <= 0) return;
  RECT r = RectFromBounds(bounds_);
  // Moves from client coordinates to the dc's: a label at (50, 40) drawn into a box at (30, 30)
  // lands at (20, 10).
  OffsetRect(&r, -originX, -originY);
  const std::wstring text = WideFromGbk(text_);
  ScopedSelectObject font(dc,
                          font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
  // Mode and colour are restored afterwards because PaintLabelsAbove hands the same dc to several
  // labels in turn.
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, ColourRef(colour_));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
            DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
}

// --- Window ------------------------------------------------------------------------------------

Window::Window(const WindowSetup& setup) : setup_(setup) {
  RegisterUiClasses();
  // Centred on the primary screen; the division truncates toward zero.
  const int left = (GetSystemMetrics(SM_CXSCREEN) - setup.width) / 2;
  // A window larger than the screen gets a negative coordinate: 900 tall on a 768-pixel screen
  // gives -66.
  const int top = (GetSystemMetrics(SM_CYSCREEN) - setup.height) / 2;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  // Passing this lets WM_NCCREATE set hwnd_ and count the window. WS_CLIPCHILDREN keeps the
  // background fill and labels from painting over buttons and boxes.
  HWND h = CreateWindowExW(0, kUiWindowClass, WideFromGbk(setup.title).c_str(),
                           WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, left, top, setup.width,
                           setup.height, nullptr, nullptr, instance, this);
  if (!h || setup.iconResourceId == 0) return;
  // Shared icons belong to the system; nothing to free.
  auto* big = LoadImageW(instance, MAKEINTRESOURCEW(setup.iconResourceId), IMAGE_ICON,
                         GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED);
  auto* small = LoadImageW(instance, MAKEINTRESOURCEW(setup.iconResourceId), IMAGE_ICON,
                           GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED);
  if (big) SendMessageW(h, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  if (small) SendMessageW(h, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

Window::~Window() {
  // DestroyWindow runs WM_DESTROY and WM_NCDESTROY before returning, so Gone clears the units'
  // handles before the member vectors destroy the units.
  if (hwnd_) DestroyWindow(hwnd_);
}

Button* Window::AddButton(const Bounds& b, const Text& caption) {
  // Ids come from the list size; buttons are never removed, so each id is unique.
  const int id = kFirstButtonId + static_cast<int>(buttons_.size());
  buttons_.push_back(std::make_unique<Button>(this, b, caption, id));
  // Appending to stack_ puts each new unit below all earlier ones.
  stack_.push_back({Kind::Button, buttons_.back().get()});
  return buttons_.back().get();
}

TransLabel* Window::AddTransLabel(const Bounds& b, Rgb colour, const FontInfo& font) {
  labels_.push_back(std::make_unique<TransLabel>(this, b, colour, font));
  stack_.push_back({Kind::Label, labels_.back().get()});
  return labels_.back().get();
}

CartoonBox* Window::AddCartoonBox(const Bounds& b, Rgb background, Rgb textColour,
                                  const FontInfo& font) {
  boxes_.push_back(std::make_unique<CartoonBox>(this, b, background, textColour, font));
  stack_.push_back({Kind::Box, boxes_.back().get()});
  // The child window is made after the push, at the bottom of the z-order, to match its place in
  // the stack.
  boxes_.back()->CreateChildWindow();
  return boxes_.back().get();
}

CartoonObject* Window::AddCartoonObject(const Bounds& b) {
  objects_.push_back(std::make_unique<CartoonObject>(b));
  // Objects are entered in the stack though never drawn; PaintLabelsAbove passes over them.
  stack_.push_back({Kind::Object, objects_.back().get()});
  return objects_.back().get();
}

Timer* Window::AddTimer(int intervalMs, std::function<void()> onTick) {
  const int id = kFirstTimerId + static_cast<int>(timers_.size());
  timers_.push_back(std::make_unique<Timer>(id, intervalMs, std::move(onTick)));
  // Before Show, the timer is only recorded; Show starts it with the rest.
  if (started_ && hwnd_)
    SetTimer(hwnd_, static_cast<UINT_PTR>(id), static_cast<UINT>(intervalMs), nullptr);
  return timers_.back().get();
}

MenuBar* Window::SetMenuBar(const std::vector<MenuEntry>& tree) {
  auto menu = std::make_unique<MenuBar>(this, tree, kFirstMenuId);
  // Setting the new menu detaches the old one from the window. The old MenuBar's destructor then
  // sees that GetMenu no longer returns its bar, and destroys it.
  if (hwnd_) SetMenu(hwnd_, menu->Handle());
  menu_ = std::move(menu);  // the window's old menu, if any, is destroyed with the old object
  return menu_.get();
}

void Window::Show() {
  if (!hwnd_) return;
  ShowWindow(hwnd_, SW_SHOW);
  // Intervals below 1 ms are raised to 1.
  for (const auto& t : timers_)
    SetTimer(hwnd_, static_cast<UINT_PTR>(t->id_), static_cast<UINT>(std::max(t->interval_, 1)),
             nullptr);
  CallSafely(setup_.onCreated);
  CallSafely(setup_.onResized);
  // started_ is set only after both handlers ran, so a WM_SIZE sent by ShowWindow does not run the
  // resized handler a second time.
  started_ = true;
}

void Window::Close() {
  // Posted rather than sent: WM_CLOSE is handled only after the current handler has returned.
  if (hwnd_) PostMessageW(static_cast<HWND>(hwnd_), WM_CLOSE, 0, 0);
}

int Window::ClientWidth() const {
  RECT r = {};
  if (hwnd_) GetClientRect(hwnd_, &r);
  // Without a window, the size is 0.
  return r.right - r.left;
}

int Window::ClientHeight() const {
  RECT r = {};
  if (hwnd_) GetClientRect(hwnd_, &r);
  return r.bottom - r.top;
}

void Window::Invalidate(const Bounds& b) {
  // Nothing happens without a window or for an empty rectangle.
  if (!hwnd_ || b.width <= 0 || b.height <= 0) return;
  RECT r = RectFromBounds(b);
  // RDW_ERASE refills the background where a label has moved or vanished. RDW_ALLCHILDREN repaints
  // the boxes under the rectangle, labels included.
  RedrawWindow(hwnd_, &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void Window::PaintLabelsAbove(const void* unit, HDC dc, int originX, int originY) const {
  // A unit that is not found, null included, leaves below at the end, which paints every label.
  // For stack [label A, box B, label C], B paints A only, and null paints C then A.
  size_t below = stack_.size();
  for (size_t i = 0; i < stack_.size(); ++i) {
    if (stack_[i].unit == unit) below = i;
  }
  // Walks from just above the unit toward the top, so upper labels draw over lower ones.
  for (size_t i = below; i-- > 0;) {
    if (stack_[i].kind == Kind::Label)
      static_cast<const TransLabel*>(stack_[i].unit)->Paint(dc, originX, originY);
  }
}

void Window::Gone() {
  hwnd_ = nullptr;
  // Labels and objects have no window of their own, so only buttons and boxes forget a handle.
  for (auto& b : buttons_) b->hwnd_ = nullptr;
  for (auto& b : boxes_) b->hwnd_ = nullptr;
  if (menu_) menu_->Gone();
}

// --- Window procedure --------------------------------------------------------------------------

LRESULT CALLBACK UiAccess::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* w = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
    w->hwnd_ = hwnd;
    ++g_live_windows;
  }
  auto* w = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!w) return DefWindowProcW(hwnd, msg, wp, lp);
  // WM_NCDESTROY is the last message: the binding is dropped, the units forget their handles, and
  // the last window to go posts quit code 0.
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    w->Gone();
    if (--g_live_windows == 0) PostQuitMessage(0);
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  try {
    return w->OnMessage(msg, wp, lp);
  } catch (...) {
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

LRESULT Window::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE: return OnSize();
    case WM_CLOSE: return OnClose();
    case WM_DESTROY: return OnDestroy();
    case WM_TIMER: return OnTimer(wp);
    case WM_COMMAND: return OnCommand(wp, lp);
    case WM_ERASEBKGND: return OnEraseBackground(reinterpret_cast<HDC>(wp));
    case WM_PAINT: return OnPaint();
    case WM_SETCURSOR: return OnSetCursor(wp, lp);
    case WM_HELP: return TRUE;  // F1 opens no help
    default: return DefWindowProcW(hwnd_, msg, wp, lp);
  }
}

LRESULT Window::OnSize() {
  // Size changes before Show run no handler.
  if (started_) CallSafely(setup_.onResized);
  return 0;
}

LRESULT Window::OnClose() {
  // With no handler, the window may close; a throwing handler keeps it open.
  bool mayClose = true;
  if (setup_.onMayClose) {
    try {
      mayClose = setup_.onMayClose();
    } catch (...) {
      mayClose = false;
    }
  }
  // Returning without DefWindowProcW leaves closing to this choice. DestroyWindow leads to
  // OnDestroy and then Gone.
  if (mayClose) DestroyWindow(hwnd_);
  return 0;
}

LRESULT Window::OnDestroy() {
  // Timers are killed before onDestroying, so no tick runs during or after it.
  for (const auto& t : timers_) KillTimer(hwnd_, static_cast<UINT_PTR>(t->id_));
  CallSafely(setup_.onDestroying);
  return 0;
}

LRESULT Window::OnTimer(WPARAM id) {
  for (const auto& t : timers_) {
    if (static_cast<WPARAM>(t->id_) == id) CallSafely(t->onTick_);
  }
  return 0;
}

// A control's notification carries its window; a menu pick carries none and a code of 0.
LRESULT Window::OnCommand(WPARAM wp, LPARAM lp) {
  if (lp != 0) {
    if (HIWORD(wp) == BN_CLICKED) {
      for (const auto& b : buttons_) {
        // Every button with the id runs its handler; ids are unique, so at most one matches.
        if (b->id_ == LOWORD(wp)) CallSafely(b->onClick_);
      }
    }
  } else if (HIWORD(wp) == 0 && menu_) {
    // Ids the menu does not know are ignored by Chosen.
    menu_->Chosen(LOWORD(wp));
  }
  return 0;
}

LRESULT Window::OnEraseBackground(HDC dc) {
  RECT r;
  GetClientRect(hwnd_, &r);
  // The brush is made for each erase and freed when the scope ends.
  ScopedBrush brush(CreateSolidBrush(ColourRef(setup_.background)));
  FillRect(dc, &r, brush);
  return 1;
}

LRESULT Window::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  // The window itself paints only labels, at the client origin. WS_CLIPCHILDREN keeps them off the
  // child windows, and boxes paint the labels above them themselves.
  PaintLabelsAbove(nullptr, dc, 0, 0);
  EndPaint(hwnd_, &ps);
  return 0;
}

LRESULT Window::OnSetCursor(WPARAM wp, LPARAM lp) {
  // Without the wait cursor, default handling gives the class arrow in the client area and the
  // sizing cursors on the border.
  if (!g_wait_cursor) return DefWindowProcW(hwnd_, WM_SETCURSOR, wp, lp);
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  return TRUE;
}

// --- Message loop and cursor -------------------------------------------------------------------

int RunMessageLoop() {
  // With no window, nothing would ever post a quit, so the loop is not entered.
  if (g_live_windows == 0) return 0;
  MSG msg;
  for (;;) {
    const BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    // GetMessageW returns 0 for WM_QUIT, whose wParam carries the quit code.
    if (r == 0) return static_cast<int>(msg.wParam);
    if (r == -1) return -1;
    // Turns key presses into WM_CHAR messages for the controls.
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void WaitCursorShow() {
  g_wait_cursor = true;
  // SetCursor changes the cursor at once; the flag keeps it through later WM_SETCURSOR messages.
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
}

void WaitCursorRestore() {
  g_wait_cursor = false;
  // The arrow appears at once, and from the next WM_SETCURSOR each window picks its cursor again.
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

int CursorScreenX() {
  POINT p = {};
  // p starts zeroed, so a failed call reports 0.
  GetCursorPos(&p);
  return p.x;
}

int CursorScreenY() {
  POINT p = {};
  GetCursorPos(&p);
  // Each function reads the cursor on its own, so it may move between a call for X and one for Y.
  return p.y;
}
