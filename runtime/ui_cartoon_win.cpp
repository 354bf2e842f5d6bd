// The animation box and the animation objects whose copies it shows as sprites.
#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "runtime/gbk.h"
#include "runtime/ui_internal_win.h"

// --- Canvas ------------------------------------------------------------------------------------

BoxCanvas::~BoxCanvas() {
  if (dc) {
    SelectObject(dc, previous);
    DeleteDC(dc);
  }
  if (bitmap) DeleteObject(bitmap);
}

std::unique_ptr<BoxCanvas> BoxCanvas::Create(int width, int height) {
  if (width <= 0 || height <= 0 || width > kPictureMaxSide || height > kPictureMaxSide)
    return nullptr;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first, like Picture
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  auto c = std::make_unique<BoxCanvas>();
  void* bits = nullptr;
  c->bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!c->bitmap || !bits) return nullptr;
  c->dc = CreateCompatibleDC(nullptr);
  if (!c->dc) return nullptr;
  c->previous = SelectObject(c->dc, c->bitmap);
  c->bits = static_cast<uint32_t*>(bits);
  c->width = width;
  c->height = height;
  return c;
}

// --- Animation object --------------------------------------------------------------------------

void CartoonObject::SetPicture(const Bytes& file) {
  auto p = std::make_shared<Picture>();
  if (!file.empty()) DecodePicture(file, p.get());
  picture_ = std::move(p);
}

// --- Animation box -----------------------------------------------------------------------------

CartoonBox::CartoonBox(Window* owner, const Bounds& b, Rgb background, Rgb textColour,
                       const FontInfo& font)
    : PlacedUnit(owner, b),
      background_(background),
      textColour_(textColour),
      font_(CreateFontFromInfo(font)) {}

CartoonBox::~CartoonBox() {
  if (hwnd_) {
    SetWindowLongPtrW(static_cast<HWND>(hwnd_), GWLP_USERDATA, 0);
    DestroyWindow(static_cast<HWND>(hwnd_));
  }
  canvas_.reset();
  frame_.reset();
  if (font_) DeleteObject(static_cast<HFONT>(font_));
}

void UiAccess::CreateBoxWindow(Window* w, CartoonBox* box) {
  HWND parent = Hwnd(w);
  if (!parent) return;
  const Bounds& b = box->bounds_;
  HWND h = CreateWindowExW(0, kUiBoxClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, b.left,
                           b.top, std::max(b.width, 0), std::max(b.height, 0), parent, nullptr,
                           GetModuleHandleW(nullptr), box);
  if (!h) return;
  PlaceChild(w, h);
  RenderCanvas(box, std::max(b.width, 0), std::max(b.height, 0), false);
}

void CartoonBox::Moved(const Bounds&) {
  if (!hwnd_) return;
  // No copying of the old pixels: the labels drawn in them keep their place in the window, not
  // in the box.
  SetWindowPos(static_cast<HWND>(hwnd_), nullptr, bounds_.left, bounds_.top,
               std::max(bounds_.width, 0), std::max(bounds_.height, 0),
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
}

// Draws the canvas for a size: the background colour, the picture from the top-left corner,
// and, when keepDrawing, what the old canvas showed where the two overlap.
void UiAccess::RenderCanvas(CartoonBox* box, int width, int height, bool keepDrawing) {
  if (box->canvas_ && keepDrawing && box->canvas_->width == width &&
      box->canvas_->height == height)
    return;
  std::unique_ptr<BoxCanvas> fresh = BoxCanvas::Create(width, height);
  // A box of no size (the window minimised) keeps what was drawn for when it comes back.
  if (!fresh && keepDrawing) return;
  if (fresh) {
    const uint32_t fill = (uint32_t{box->background_.r} << 16) |
                          (uint32_t{box->background_.g} << 8) | box->background_.b;
    std::fill(fresh->bits, fresh->bits + static_cast<size_t>(width) * height, fill);
    BlendPicture(fresh->bits, width, height, box->picture_, 0, 0, 0, 0, 0, width, height);
    if (keepDrawing && box->canvas_) {
      BitBlt(fresh->dc, 0, 0, std::min(width, box->canvas_->width),
             std::min(height, box->canvas_->height), box->canvas_->dc, 0, 0, SRCCOPY);
    }
  }
  box->canvas_ = std::move(fresh);
}

void CartoonBox::SetBackgroundPicture(const Bytes& file) {
  DecodePicture(file, &picture_);
  RECT r = {};
  if (hwnd_) GetClientRect(static_cast<HWND>(hwnd_), &r);
  UiAccess::RenderCanvas(this, r.right, r.bottom, false);
  if (hwnd_) InvalidateRect(static_cast<HWND>(hwnd_), nullptr, FALSE);
}

void CartoonBox::DrawTextAt(int x, int y, const Text& text) {
  if (text.empty() || !canvas_) return;
  const std::wstring wide = WideFromGbk(text);
  HDC dc = canvas_->dc;
  HGDIOBJ oldFont = SelectObject(dc, font_ ? static_cast<HFONT>(font_)
                                           : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColourRef(textColour_));
  RECT area = {x, y, x, y};
  constexpr UINT kFormat = DT_LEFT | DT_TOP | DT_NOPREFIX | DT_NOCLIP;
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &area, kFormat | DT_CALCRECT);
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &area, kFormat);
  SelectObject(dc, oldFont);
  GdiFlush();
  if (hwnd_) {
    // Overhanging glyphs (italics, some CJK faces) may reach past the measured box.
    InflateRect(&area, 4, 4);
    InvalidateRect(static_cast<HWND>(hwnd_), &area, FALSE);
  }
}

int CartoonBox::AddSprite(const CartoonObject& object, int x, int y, bool visible,
                          const Text& text) {
  std::shared_ptr<const Picture> picture = object.picture_;
  if (picture && object.zoom_ != 1000)
    picture = std::make_shared<Picture>(ScalePicture(*picture, object.zoom_));
  sprites_.push_back({picture, x, y, object.transparency_, object.layer_, visible, text});
  if (visible && picture && !picture->Empty() && hwnd_) {
    RECT r = {x, y, x + picture->width, y + picture->height};
    InvalidateRect(static_cast<HWND>(hwnd_), &r, FALSE);
  }
  return static_cast<int>(sprites_.size());
}

// Puts the frame together where it needs repainting: canvas, sprites by layer and then by
// age, then the labels above the box. Only then does it reach the screen, so nothing flickers.
void UiAccess::PaintBox(CartoonBox* box) {
  HWND hwnd = static_cast<HWND>(box->hwnd_);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  RECT area;
  if (IntersectRect(&area, &ps.rcPaint, &client)) {
    RenderCanvas(box, client.right, client.bottom, true);
    if (!box->frame_ || box->frame_->width != client.right ||
        box->frame_->height != client.bottom)
      box->frame_ = BoxCanvas::Create(client.right, client.bottom);
    BoxCanvas* frame = box->frame_.get();
    BoxCanvas* canvas = box->canvas_.get();
    if (frame && canvas) {
      GdiFlush();
      const size_t rowBytes = static_cast<size_t>(area.right - area.left) * 4;
      for (int y = area.top; y < area.bottom; ++y) {
        const size_t at = static_cast<size_t>(y) * frame->width + area.left;
        std::memcpy(frame->bits + at, canvas->bits + at, rowBytes);
      }
      std::vector<size_t> order(box->sprites_.size());
      std::iota(order.begin(), order.end(), size_t{0});
      std::stable_sort(order.begin(), order.end(), [box](size_t a, size_t b) {
        return box->sprites_[a].layer < box->sprites_[b].layer;
      });
      for (size_t i : order) {
        const CartoonBox::Sprite& s = box->sprites_[i];
        if (!s.visible || !s.picture) continue;
        BlendPicture(frame->bits, frame->width, frame->height, *s.picture, s.x, s.y,
                     s.transparency, area.left, area.top, area.right, area.bottom);
      }
      const int saved = SaveDC(frame->dc);
      IntersectClipRect(frame->dc, area.left, area.top, area.right, area.bottom);
      PaintLabelsAbove(box->owner_, box, frame->dc, box->bounds_.left, box->bounds_.top);
      RestoreDC(frame->dc, saved);
      GdiFlush();
      BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, frame->dc,
             area.left, area.top, SRCCOPY);
    } else {
      HBRUSH brush = CreateSolidBrush(ColourRef(box->background_));
      FillRect(dc, &area, brush);
      DeleteObject(brush);
    }
  }
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK UiAccess::BoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* box = static_cast<CartoonBox*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(box));
    box->hwnd_ = hwnd;
  }
  auto* box = reinterpret_cast<CartoonBox*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!box) return DefWindowProcW(hwnd, msg, wp, lp);
  try {
    return OnBoxMessage(box, hwnd, msg, wp, lp);
  } catch (...) {
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

LRESULT UiAccess::OnBoxMessage(CartoonBox* box, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      box->hwnd_ = nullptr;
      break;
    case WM_SIZE:
      RenderCanvas(box, LOWORD(lp), HIWORD(lp), true);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintBox(box);
      return 0;
    case WM_RBUTTONDOWN:
      CallSafely(box->onRightButtonDown_, GET_X_LPARAM(lp), GET_Y_LPARAM(lp),
                 static_cast<int>(wp));
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}
