// The animation box and the animation objects whose copies it shows as sprites.
#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

#include "runtime/gbk.h"
#include "runtime/ui_internal_win.h"

// --- Canvas ------------------------------------------------------------------------------------

std::unique_ptr<BoxCanvas> BoxCanvas::Create(int width, int height) {
  // Zero or negative sides, as a minimised or empty box gives, and sides past kPictureMaxSide
  // yield no canvas. Callers read null as "nothing to draw into".
  if (width <= 0 || height <= 0 || width > kPictureMaxSide || height > kPictureMaxSide)
    return nullptr;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first, like Picture
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // CreateDIBSection returns the pixel memory in bits, so the canvas can be read and written
  // directly as 32-bit words besides being drawn on through GDI.
  ScopedBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap.IsValid() || !bits) return nullptr;
  // BoxCanvas's constructor selects the bitmap into this DC, so text and blits drawn on dc land in
  // bits.
  ScopedMemoryDc dc(CreateCompatibleDC(nullptr));
  if (!dc.IsValid()) return nullptr;
  // The canvas owns the bitmap and the DC from here on; on any earlier return the scoped wrappers
  // free whatever was made.
  return std::make_unique<BoxCanvas>(std::move(bitmap), std::move(dc), static_cast<uint32_t*>(bits),
                                     width, height);
}

// --- Animation object --------------------------------------------------------------------------

void CartoonObject::SetPicture(const Bytes& file) {
  // A new Picture each time rather than one refilled in place: sprites already added hold shared
  // pointers to the old one and keep showing it.
  auto p = std::make_shared<Picture>();
  // An empty block is not decoded at all, so the picture stays empty and HasPicture reports false.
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
    // Clearing the user data first makes BoxProc pass the destroy messages to DefWindowProcW, so
    // none of them reaches this object while it is being torn down.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

// Window::AddCartoonBox calls this after pushing the box onto its stack. When the owner has no
// window, the box stays windowless and its setters touch no HWND.
void CartoonBox::CreateChildWindow() {
  HWND parent = owner_ ? owner_->Handle() : nullptr;
  if (!parent) return;
  const Bounds& b = bounds_;
  // Passing this lets BoxProc bind the handle to the box at WM_NCCREATE, which sets hwnd_.
  // Negative sizes are clamped to 0.
  HWND h = CreateWindowExW(0, kUiBoxClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, b.left,
                           b.top, std::max(b.width, 0), std::max(b.height, 0), parent, nullptr,
                           GetModuleHandleW(nullptr), this);
  if (!h) return;
  // Together with WS_CLIPSIBLINGS, the bottom of the z-order lets units added earlier cover the
  // box.
  PlaceAtBottom(h);
  // keepDrawing is false, so a new box starts with only the background colour and picture. A width
  // of -5 becomes 0, which gives no canvas, and OnPaint then fills with the background colour.
  RenderCanvas(std::max(b.width, 0), std::max(b.height, 0), false);
}

void CartoonBox::Moved(const Bounds&) {
  if (!hwnd_) return;
  // No copying of the old pixels: the labels drawn in them keep their place in the window, not
  // in the box.
  SetWindowPos(hwnd_, nullptr, bounds_.left, bounds_.top, std::max(bounds_.width, 0),
               std::max(bounds_.height, 0), SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
}

void CartoonBox::RenderCanvas(int width, int height, bool keepDrawing) {
  // Same size and keepDrawing: nothing needs redoing, and text drawn earlier stays.
  if (canvas_ && keepDrawing && canvas_->width == width && canvas_->height == height) return;
  std::unique_ptr<BoxCanvas> fresh = BoxCanvas::Create(width, height);
  // A box of no size (the window minimised) keeps what was drawn for when it comes back.
  if (!fresh && keepDrawing) return;
  if (fresh) {
    // Canvas words are 0x00RRGGBB; a background of (255, 128, 0) fills with 0x00FF8000.
    const uint32_t fill =
        (uint32_t{background_.r} << 16) | (uint32_t{background_.g} << 8) | background_.b;
    std::fill(fresh->bits, fresh->bits + static_cast<size_t>(width) * height, fill);
    // The picture goes at (0, 0) with transparency 0, clipped to the whole canvas; pixels it does
    // not cover keep the fill.
    BlendPicture(fresh->bits, width, height, picture_, 0, 0, 0, 0, 0, width, height);
    // Copies the old pixels over the overlap only. Growing from 100x80 to 120x90 keeps the old
    // 100x80 corner, and the new strips show colour and picture; shrinking crops.
    if (keepDrawing && canvas_) {
      BitBlt(fresh->dc, 0, 0, std::min(width, canvas_->width), std::min(height, canvas_->height),
             canvas_->dc, 0, 0, SRCCOPY);
    }
  }
  // With keepDrawing false and no fresh canvas, canvas_ becomes null. DrawTextAt then draws
  // nothing, and OnPaint fills with the background colour.
  canvas_ = std::move(fresh);
}

void CartoonBox::SetBackgroundPicture(const Bytes& file) {
  // With no window, r stays 0x0, so the canvas is dropped and only picture_ is kept.
  DecodePicture(file, &picture_);
  RECT r = {};
  if (hwnd_) GetClientRect(hwnd_, &r);
  RenderCanvas(r.right, r.bottom, false);
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void CartoonBox::DrawTextAt(int x, int y, const Text& text) {
  if (text.empty() || !canvas_) return;
  const std::wstring wide = WideFromGbk(text);
  HDC dc = canvas_->dc;
  // The empty rectangle at (x, y) is grown to the text's extent by the DT_CALCRECT pass. That
  // extent is then the repaint area, and DT_NOCLIP keeps the real draw from being cut by it.
  RECT area = {x, y, x, y};
  {
    // The font is selected only inside this block; ScopedSelectObject puts the previous one back
    // when it closes.
    ScopedSelectObject font(dc,
                            font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColourRef(textColour_));
    constexpr UINT kFormat = DT_LEFT | DT_TOP | DT_NOPREFIX | DT_NOCLIP;
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &area, kFormat | DT_CALCRECT);
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &area, kFormat);
  }
  // GDI may batch its drawing. Flushing puts the glyphs into bits before OnPaint copies them with
  // memcpy.
  GdiFlush();
  if (hwnd_) {
    // Overhanging glyphs (italics, some CJK faces) may reach past the measured box.
    InflateRect(&area, 4, 4);
    InvalidateRect(hwnd_, &area, FALSE);
  }
}

int CartoonBox::AddSprite(const CartoonObject& object, int x, int y, bool visible,
                          const Text& text) {
  // A sprite shares its object's picture. A later SetPicture on the object replaces the object's
  // pointer and leaves the sprite's picture alone.
  std::shared_ptr<const Picture> picture = object.picture_;
  // A zoom of 1000 is the natural size and needs no copy; any other value gets a scaled copy owned
  // by this sprite alone.
  if (picture && object.zoom_ != 1000)
    picture = std::make_shared<Picture>(ScalePicture(*picture, object.zoom_));
  sprites_.push_back({picture, x, y, object.transparency_, object.layer_, visible, text});
  if (visible && picture && !picture->Empty() && hwnd_) {
    // Uses the scaled size: a 32x16 picture at (10, 20) invalidates (10,20)-(42,36).
    RECT r = {x, y, x + picture->width, y + picture->height};
    InvalidateRect(hwnd_, &r, FALSE);
  }
  // Sprite numbers are the index plus one, so the first sprite is 1.
  return static_cast<int>(sprites_.size());
}

// --- Window procedure --------------------------------------------------------------------------

LRESULT CALLBACK UiAccess::BoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // WM_NCCREATE carries the creation parameter; binding here lets the later creation messages
  // reach the box.
  if (msg == WM_NCCREATE) {
    auto* box = static_cast<CartoonBox*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(box));
    box->hwnd_ = hwnd;
  }
  auto* box = reinterpret_cast<CartoonBox*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Messages that come before binding, or after the user data was cleared by the destructor or
  // WM_NCDESTROY, get default handling.
  if (!box) return DefWindowProcW(hwnd, msg, wp, lp);
  try {
    return box->OnMessage(msg, wp, lp);
  } catch (...) {
    // No exception may cross back into Windows; a throwing handler falls back to default
    // processing.
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

LRESULT CartoonBox::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCDESTROY: return OnNcDestroy(msg, wp, lp);
    case WM_SIZE: return OnSize(LOWORD(lp), HIWORD(lp));
    case WM_ERASEBKGND: return 1;  // the paint covers every pixel
    case WM_PAINT: return OnPaint();
    case WM_RBUTTONDOWN:
      return OnRightButtonDown(GET_X_LPARAM(lp), GET_Y_LPARAM(lp), static_cast<int>(wp));
    default: return DefWindowProcW(hwnd_, msg, wp, lp);
  }
}

LRESULT CartoonBox::OnNcDestroy(UINT msg, WPARAM wp, LPARAM lp) {
  // hwnd_ is cleared first, so the still-living box counts as windowless. The saved handle serves
  // the last default call.
  HWND h = std::exchange(hwnd_, nullptr);
  SetWindowLongPtrW(h, GWLP_USERDATA, 0);
  return DefWindowProcW(h, msg, wp, lp);
}

LRESULT CartoonBox::OnSize(int width, int height) {
  // keepDrawing makes drawn text survive a resize. A minimise to 0x0 keeps the old canvas for the
  // restore.
  RenderCanvas(width, height, true);
  return 0;
}

// Puts the frame together where it needs repainting: canvas, sprites by layer and then by
// age, then the labels above the box. Only then does it reach the screen, so nothing flickers.
LRESULT CartoonBox::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  RECT client;
  GetClientRect(hwnd_, &client);
  RECT area;
  // Only the part of the invalid region inside the client area is built; EndPaint still validates
  // the rest.
  if (IntersectRect(&area, &ps.rcPaint, &client)) {
    // Keeps the canvas the size of the client area even if no WM_SIZE has come yet.
    RenderCanvas(client.right, client.bottom, true);
    // frame_ is kept between paints and made anew only when the client size changes.
    if (!frame_ || frame_->width != client.right || frame_->height != client.bottom)
      frame_ = BoxCanvas::Create(client.right, client.bottom);
    BoxCanvas* frame = frame_.get();
    BoxCanvas* canvas = canvas_.get();
    if (frame && canvas) {
      // Pending GDI work on the canvas and frame must finish before their memory is touched
      // directly.
      GdiFlush();
      // Copies only the invalid rows, row by row. For area (10,5)-(30,7) that is 2 rows of 20
      // pixels, 80 bytes each, starting at word 5*width+10.
      const size_t rowBytes = static_cast<size_t>(area.right - area.left) * 4;
      for (int y = area.top; y < area.bottom; ++y) {
        const size_t at = static_cast<size_t>(y) * frame->width + area.left;
        std::memcpy(frame->bits + at, canvas->bits + at, rowBytes);
      }
      // Sorting indices stably by layer paints lower layers first. Within a layer, a later sprite
      // draws over an earlier one: layers [2, 0, 2] give the order 1, 0, 2.
      std::vector<size_t> order(sprites_.size());
      std::iota(order.begin(), order.end(), size_t{0});
      std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        return sprites_[a].layer < sprites_[b].layer;
      });
      for (size_t i : order) {
        const Sprite& s = sprites_[i];
        if (!s.visible || !s.picture) continue;
        BlendPicture(frame->bits, frame->width, frame->height, *s.picture, s.x, s.y, s.transparency,
                     area.left, area.top, area.right, area.bottom);
      }
      // The clip is saved and restored so the frame DC carries no clip into the next paint.
      const int saved = SaveDC(frame->dc);
      IntersectClipRect(frame->dc, area.left, area.top, area.right, area.bottom);
      // Labels are placed in window client coordinates; passing the box's left and top as the
      // origin shifts them into box coordinates. Only labels added before this box are drawn.
      owner_->PaintLabelsAbove(this, frame->dc, bounds_.left, bounds_.top);
      RestoreDC(frame->dc, saved);
      GdiFlush();
      BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, frame->dc,
             area.left, area.top, SRCCOPY);
    } else {
      // With no canvas or no frame, for lack of size or memory, the area just gets the background
      // colour.
      ScopedBrush brush(CreateSolidBrush(ColourRef(background_)));
      FillRect(dc, &area, brush);
    }
  }
  EndPaint(hwnd_, &ps);
  return 0;
}

LRESULT CartoonBox::OnRightButtonDown(int x, int y, int keys) {
  // x and y are signed box client coordinates. CallSafely stops the handler's exceptions here.
  CallSafely(onRightButtonDown_, x, y, keys);
  return 0;
}
