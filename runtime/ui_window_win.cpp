// The window, its buttons, labels and timers, the message loop and the cursor.

#include <algorithm>

#include "runtime/gbk.h"
#include "runtime/ui_internal_win.h"

const wchar_t kUiWindowClass[] = L"QvApkWindow";
const wchar_t kUiBoxClass[] = L"QvApkCartoonBox";

namespace {

int gLiveWindows = 0;
bool gWaitCursor = false;

constexpr int kFirstButtonId = 100;
constexpr int kFirstTimerId = 1;
constexpr int kFirstMenuId = 1000;

void MoveChild(void* hwnd, const Bounds& b) {
  if (!hwnd) return;
  SetWindowPos(static_cast<HWND>(hwnd), nullptr, b.left, b.top, std::max(b.width, 0),
               std::max(b.height, 0), SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void RegisterUiClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = UiAccess::WindowProc;
  wc.hInstance = instance;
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
  return CreateFontW(-s.height, 0, 0, 0, s.weight, s.italic, s.underline, s.strikeOut,
                     static_cast<DWORD>(s.charset), static_cast<DWORD>(s.outPrecision),
                     static_cast<DWORD>(s.clipPrecision), static_cast<DWORD>(s.quality),
                     static_cast<DWORD>(s.pitchAndFamily), WideFromGbk(s.face).c_str());
}

// --- Placed units ------------------------------------------------------------------------------

void PlacedUnit::SetBounds(const Bounds& b) {
  const Bounds old = bounds_;
  bounds_ = b;
  if (old.left != b.left || old.top != b.top || old.width != b.width || old.height != b.height)
    Moved(old);
}
void PlacedUnit::SetLeft(int v) { SetBounds({v, bounds_.top, bounds_.width, bounds_.height}); }
void PlacedUnit::SetTop(int v) { SetBounds({bounds_.left, v, bounds_.width, bounds_.height}); }
void PlacedUnit::SetWidth(int v) { SetBounds({bounds_.left, bounds_.top, v, bounds_.height}); }
void PlacedUnit::SetHeight(int v) { SetBounds({bounds_.left, bounds_.top, bounds_.width, v}); }

// --- Button ------------------------------------------------------------------------------------

Button::Button(Window* owner, const Bounds& b, const Text& caption, int id)
    : PlacedUnit(owner, b), id_(id), caption_(caption) {
  HWND parent = UiAccess::Hwnd(owner);
  if (!parent) return;
  HWND h = CreateWindowExW(0, L"BUTTON", WideFromGbk(caption).c_str(),
                           WS_CHILD | WS_TABSTOP | WS_CLIPSIBLINGS | BS_PUSHBUTTON | BS_CENTER |
                               BS_VCENTER | BS_MULTILINE,
                           b.left, b.top, std::max(b.width, 0), std::max(b.height, 0), parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
  if (!h) return;
  hwnd_ = h;
  SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  UiAccess::PlaceChild(owner, h);
}

Button::~Button() {
  if (hwnd_) DestroyWindow(static_cast<HWND>(hwnd_));
}

void Button::SetVisible(bool visible) {
  visible_ = visible;
  if (hwnd_) ShowWindow(static_cast<HWND>(hwnd_), visible ? SW_SHOWNA : SW_HIDE);
}

void Button::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (hwnd_) EnableWindow(static_cast<HWND>(hwnd_), enabled);
}

void Button::SetCaption(const Text& caption) {
  caption_ = caption;
  if (hwnd_) SetWindowTextW(static_cast<HWND>(hwnd_), WideFromGbk(caption).c_str());
}

void Button::Moved(const Bounds&) { MoveChild(hwnd_, bounds_); }

// --- Transparent label -------------------------------------------------------------------------

TransLabel::TransLabel(Window* owner, const Bounds& b, Rgb colour, const FontInfo& font)
    : PlacedUnit(owner, b), colour_(colour), font_(CreateFontFromInfo(font)) {}

TransLabel::~TransLabel() {
  if (font_) DeleteObject(static_cast<HFONT>(font_));
}

void TransLabel::SetText(const Text& text) {
  if (text == text_) return;
  text_ = text;
  UiAccess::Invalidate(owner_, bounds_);
}

void TransLabel::SetColour(Rgb colour) {
  colour_ = colour;
  UiAccess::Invalidate(owner_, bounds_);
}

void TransLabel::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  UiAccess::Invalidate(owner_, bounds_);
}

void TransLabel::Moved(const Bounds& old) {
  UiAccess::Invalidate(owner_, old);
  UiAccess::Invalidate(owner_, bounds_);
}

void UiAccess::PaintLabel(const TransLabel* label, HDC dc, int originX, int originY) {
  if (!label->visible_ || label->text_.empty() || label->bounds_.width <= 0 ||
      label->bounds_.height <= 0)
    return;
  RECT r = RectFromBounds(label->bounds_);
  OffsetRect(&r, -originX, -originY);
  const std::wstring text = WideFromGbk(label->text_);
  HGDIOBJ oldFont = SelectObject(dc, label->font_ ? static_cast<HFONT>(label->font_)
                                                  : GetStockObject(DEFAULT_GUI_FONT));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, ColourRef(label->colour_));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
            DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

// --- Window ------------------------------------------------------------------------------------

Window::Window(const WindowSetup& setup) : setup_(setup) {
  RegisterUiClasses();
  // Centred on the primary screen; the division truncates toward zero.
  const int left = (GetSystemMetrics(SM_CXSCREEN) - setup.width) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - setup.height) / 2;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  HWND h = CreateWindowExW(0, kUiWindowClass, WideFromGbk(setup.title).c_str(),
                           WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, left, top, setup.width,
                           setup.height, nullptr, nullptr, instance, this);
  if (!h || setup.iconResourceId == 0) return;
  // Shared icons belong to the system; nothing to free.
  auto* big = LoadImageW(instance, MAKEINTRESOURCEW(setup.iconResourceId), IMAGE_ICON,
                         GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED);
  auto* small = LoadImageW(instance, MAKEINTRESOURCEW(setup.iconResourceId), IMAGE_ICON,
                           GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                           LR_SHARED);
  if (big) SendMessageW(h, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  if (small) SendMessageW(h, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

Window::~Window() {
  if (hwnd_) DestroyWindow(static_cast<HWND>(hwnd_));
}

Button* Window::AddButton(const Bounds& b, const Text& caption) {
  const int id = kFirstButtonId + static_cast<int>(buttons_.size());
  buttons_.push_back(std::make_unique<Button>(this, b, caption, id));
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
  UiAccess::CreateBoxWindow(this, boxes_.back().get());
  return boxes_.back().get();
}

CartoonObject* Window::AddCartoonObject(const Bounds& b) {
  objects_.push_back(std::make_unique<CartoonObject>(b));
  stack_.push_back({Kind::Object, objects_.back().get()});
  return objects_.back().get();
}

Timer* Window::AddTimer(int intervalMs, std::function<void()> onTick) {
  const int id = kFirstTimerId + static_cast<int>(timers_.size());
  timers_.push_back(std::make_unique<Timer>(id, intervalMs, std::move(onTick)));
  if (started_ && hwnd_)
    SetTimer(static_cast<HWND>(hwnd_), static_cast<UINT_PTR>(id), static_cast<UINT>(intervalMs),
             nullptr);
  return timers_.back().get();
}

MenuBar* Window::SetMenuBar(const std::vector<MenuEntry>& tree) {
  auto menu = std::make_unique<MenuBar>(this, tree, kFirstMenuId);
  if (hwnd_) SetMenu(static_cast<HWND>(hwnd_), static_cast<HMENU>(menu->Handle()));
  menu_ = std::move(menu);  // the window's old menu, if any, is destroyed with the old object
  return menu_.get();
}

void Window::Show() {
  HWND h = static_cast<HWND>(hwnd_);
  if (!h) return;
  ShowWindow(h, SW_SHOW);
  for (const auto& t : timers_)
    SetTimer(h, static_cast<UINT_PTR>(t->id_), static_cast<UINT>(std::max(t->interval_, 1)),
             nullptr);
  CallSafely(setup_.onCreated);
  CallSafely(setup_.onResized);
  started_ = true;
}

void Window::Close() {
  if (hwnd_) PostMessageW(static_cast<HWND>(hwnd_), WM_CLOSE, 0, 0);
}

int Window::ClientWidth() const {
  RECT r = {};
  if (hwnd_) GetClientRect(static_cast<HWND>(hwnd_), &r);
  return r.right - r.left;
}

int Window::ClientHeight() const {
  RECT r = {};
  if (hwnd_) GetClientRect(static_cast<HWND>(hwnd_), &r);
  return r.bottom - r.top;
}

void UiAccess::Invalidate(Window* w, const Bounds& b) {
  HWND h = Hwnd(w);
  if (!h || b.width <= 0 || b.height <= 0) return;
  RECT r = RectFromBounds(b);
  RedrawWindow(h, &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void UiAccess::PaintLabelsAbove(const Window* w, const void* unit, HDC dc, int originX,
                                int originY) {
  size_t below = w->stack_.size();
  for (size_t i = 0; i < w->stack_.size(); ++i) {
    if (w->stack_[i].unit == unit) below = i;
  }
  for (size_t i = below; i-- > 0;) {
    if (w->stack_[i].kind == Window::Kind::Label)
      PaintLabel(static_cast<const TransLabel*>(w->stack_[i].unit), dc, originX, originY);
  }
}

void UiAccess::PlaceChild(Window*, HWND child) {
  SetWindowPos(child, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void UiAccess::Gone(Window* w) {
  w->hwnd_ = nullptr;
  for (auto& b : w->buttons_) b->hwnd_ = nullptr;
  for (auto& b : w->boxes_) b->hwnd_ = nullptr;
  if (w->menu_) MenuGone(w->menu_.get());
}

LRESULT CALLBACK UiAccess::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* w = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
    w->hwnd_ = hwnd;
    ++gLiveWindows;
  }
  auto* w = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!w) return DefWindowProcW(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    Gone(w);
    if (--gLiveWindows == 0) PostQuitMessage(0);
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  try {
    return OnWindowMessage(w, msg, wp, lp);
  } catch (...) {
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

LRESULT UiAccess::OnWindowMessage(Window* w, UINT msg, WPARAM wp, LPARAM lp) {
  HWND hwnd = Hwnd(w);
  switch (msg) {
    case WM_SIZE:
      if (w->started_) CallSafely(w->setup_.onResized);
      return 0;
    case WM_CLOSE: {
      bool mayClose = true;
      if (w->setup_.onMayClose) {
        try {
          mayClose = w->setup_.onMayClose();
        } catch (...) {
          mayClose = false;
        }
      }
      if (mayClose) DestroyWindow(hwnd);
      return 0;
    }
    case WM_DESTROY:
      for (const auto& t : w->timers_) KillTimer(hwnd, static_cast<UINT_PTR>(t->id_));
      CallSafely(w->setup_.onDestroying);
      return 0;
    case WM_TIMER:
      for (const auto& t : w->timers_) {
        if (static_cast<WPARAM>(t->id_) == wp) CallSafely(t->onTick_);
      }
      return 0;
    case WM_COMMAND:
      if (lp != 0) {
        if (HIWORD(wp) == BN_CLICKED) {
          for (const auto& b : w->buttons_) {
            if (b->id_ == LOWORD(wp)) CallSafely(b->onClick_);
          }
        }
      } else if (HIWORD(wp) == 0 && w->menu_) {
        MenuChosen(w->menu_.get(), LOWORD(wp));
      }
      return 0;
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(hwnd, &r);
      HBRUSH brush = CreateSolidBrush(ColourRef(w->setup_.background));
      FillRect(reinterpret_cast<HDC>(wp), &r, brush);
      DeleteObject(brush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      PaintLabelsAbove(w, nullptr, dc, 0, 0);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETCURSOR:
      if (gWaitCursor) {
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_HELP:
      return TRUE;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// --- Message loop and cursor -------------------------------------------------------------------

int RunMessageLoop() {
  if (gLiveWindows == 0) return 0;
  MSG msg;
  for (;;) {
    const BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    if (r == 0) return static_cast<int>(msg.wParam);
    if (r == -1) return -1;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void WaitCursorShow() {
  gWaitCursor = true;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
}

void WaitCursorRestore() {
  gWaitCursor = false;
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

int CursorScreenX() {
  POINT p = {};
  GetCursorPos(&p);
  return p.x;
}

int CursorScreenY() {
  POINT p = {};
  GetCursorPos(&p);
  return p.y;
}
