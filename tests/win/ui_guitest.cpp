// The GUI runtime's units on a real display: what the animation box shows (background picture,
// sprites, text, labels above it), the stacking of the units, timers, handlers and the loop.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include <png.h>

#include "runtime/ui.h"
#include "tests/win/support/gui_support.h"

namespace {

// Packs the colour as 0x00RRGGBB, the form CaptureClientArea gives.
uint32_t Rgb32(int r, int g, int b) {
  return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
         static_cast<uint32_t>(b);
}

// A 24-bit bottom-up BMP of one colour.
Bytes SolidBmp(int width, int height, uint32_t rgb) {
  // Rows are padded to 4 bytes: a width of 10 needs 30 bytes, and (240 + 31) / 32 * 4 gives 32.
  const size_t stride = ((static_cast<size_t>(width) * 24 + 31) / 32) * 4;
  // 54 bytes: the 14-byte file header followed by the 40-byte info header.
  Bytes b(54 + stride * height);
  auto put32 = [&b](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  // A positive height marks the rows bottom-up; every row is the same colour, so the order does
  // not change the picture.
  put32(22, static_cast<uint32_t>(height));
  b[26] = 1;
  b[28] = 24;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &b[54 + stride * y + x * 3];
      // BMP pixels are stored blue, green, red.
      p[0] = static_cast<unsigned char>(rgb);
      p[1] = static_cast<unsigned char>(rgb >> 8);
      p[2] = static_cast<unsigned char>(rgb >> 16);
    }
  }
  return b;
}

// A PNG of one colour with one alpha value.
Bytes SolidPng(int width, int height, uint32_t rgb, int alpha) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> rows;
  for (int i = 0; i < width * height; ++i) {
    rows.insert(rows.end(),
                {static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                 static_cast<unsigned char>(rgb), static_cast<unsigned char>(alpha)});
  }
  png_alloc_size_t size = 0;
  // With no buffer, this call only reports the size needed; the second call writes into a buffer
  // of that size. A row stride of 0 lets libpng work out packed rows from the width.
  png_image_write_to_memory(&image, nullptr, &size, 0, rows.data(), 0, nullptr);
  Bytes out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, rows.data(), 0, nullptr);
  out.resize(size);
  return out;
}

// share is the weight of over. Mix(kRed, kNavy, 0.2) gives red 250 * 0.2 + 20 * 0.8 = 66, green 32
// and blue 96, which is 0x422060.
uint32_t Mix(uint32_t over, uint32_t under, double share) {
  auto c = [&](int shift) {
    const double v = ((over >> shift) & 0xFF) * share + ((under >> shift) & 0xFF) * (1 - share);
    return static_cast<uint32_t>(v + 0.5) << shift;
  };
  return c(0) | c(8) | c(16);
}

FontInfo TestFont(int height) {
  FontInfo f;
  f.face = "Tahoma";
  f.height = height;
  return f;
}

const uint32_t kWhite = Rgb32(255, 255, 255);
const uint32_t kNavy = Rgb32(20, 40, 120);
const uint32_t kRed = Rgb32(250, 0, 0);
const uint32_t kGreen = Rgb32(0, 200, 0);
const uint32_t kYellow = Rgb32(240, 240, 0);

// A window with, from the top down: a button, a red label, the box at (10,10) 240 x 180, and a
// label below the box.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests expect the order of adding to be the stacking order, earlier units above later
    // ones. hidden_ lies over the box but after it, so the box covers it.
    WindowSetup setup;
    setup.title = "ui test";
    setup.width = 400;
    setup.height = 320;
    setup.onCreated = [this] { events_.push_back("created"); };
    setup.onResized = [this] { events_.push_back("resized"); };
    window_ = std::make_unique<Window>(setup);
    button_ = window_->AddButton({200, 150, 60, 30}, "OK");
    label_ = window_->AddTransLabel({150, 120, 100, 40}, {255, 0, 0}, TestFont(20));
    box_ = window_->AddCartoonBox({10, 10, 240, 180}, {255, 255, 255}, {0, 0, 0}, TestFont(24));
    hidden_ = window_->AddTransLabel({20, 20, 100, 40}, {255, 0, 0}, TestFont(20));
    tile_ = window_->AddCartoonObject({0, 0, 10, 10});
    window_->Show();
    SetForegroundWindow(window_->Handle());
    // Set after Show; the pump gives the box time to paint before the tests read its pixels.
    box_->SetBackgroundPicture(SolidBmp(160, 120, kNavy));
    PumpMessagesFor(50);
  }

  void TearDown() override {
    window_.reset();
    PumpMessagesFor(10);
  }

  uint32_t BoxPixel(int x, int y) {
    UpdateWindow(window_->Handle());
    PumpMessagesFor(30);
    int w = 0, h = 0;
    const std::vector<uint32_t> shot = CaptureClientArea(box_->Handle(), &w, &h);
    // A point off the box gives 0xFF000000, which ColoursNear compares as black.
    if (x < 0 || y < 0 || x >= w || y >= h) return 0xFF000000u;
    return shot[static_cast<size_t>(y) * w + x];
  }

  // Counts the matching pixels of a part of the box; *found gets the rectangle they span.
  int CountInBox(int left, int top, int right, int bottom, bool (*match)(uint32_t),
                 RECT* found = nullptr) {
    UpdateWindow(window_->Handle());
    PumpMessagesFor(30);
    int w = 0, h = 0;
    const std::vector<uint32_t> shot = CaptureClientArea(box_->Handle(), &w, &h);
    int n = 0;
    // The span starts inverted, from the bottom right to the top left, so min and max pull it onto
    // the matches. With no match it stays inverted.
    RECT span = {right, bottom, left, top};
    for (int y = top; y < bottom && y < h; ++y) {
      for (int x = left; x < right && x < w; ++x) {
        if (!match(shot[static_cast<size_t>(y) * w + x])) continue;
        ++n;
        span = {std::min<LONG>(span.left, x), std::min<LONG>(span.top, y),
                std::max<LONG>(span.right, x + 1), std::max<LONG>(span.bottom, y + 1)};
      }
    }
    if (found) *found = span;
    return n;
  }

  std::unique_ptr<Window> window_;
  Button* button_ = nullptr;
  TransLabel* label_ = nullptr;
  CartoonBox* box_ = nullptr;
  TransLabel* hidden_ = nullptr;
  CartoonObject* tile_ = nullptr;
  std::vector<std::string> events_;
};

TEST_F(UiTest, ShowRunsCreatedThenResizedOnceAndEverySizeChangeAfter) {
  EXPECT_EQ(events_, (std::vector<std::string>{"created", "resized"}));
  // SetWindowPos sends the size change at once, so the third event is there before it returns.
  SetWindowPos(window_->Handle(), nullptr, 0, 0, 420, 330, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(events_.back(), "resized");
  EXPECT_EQ(events_.size(), 3u);
}

TEST_F(UiTest, BackgroundPictureAtNaturalSizeAndTheRestInTheBackgroundColour) {
  EXPECT_TRUE(ColoursNear(BoxPixel(0, 0), kNavy, 0));
  EXPECT_TRUE(ColoursNear(BoxPixel(159, 119), kNavy, 0));
  // The box is 240 x 180 and the picture 160 x 120, so x 160 and y 120 are the first points past
  // it.
  EXPECT_TRUE(ColoursNear(BoxPixel(160, 50), kWhite, 0));
  EXPECT_TRUE(ColoursNear(BoxPixel(50, 120), kWhite, 0));
  EXPECT_TRUE(ColoursNear(BoxPixel(239, 179), kWhite, 0));

  // A file that is no picture leaves only the background colour.
  box_->SetBackgroundPicture(BytesFromText("<?xml version=\"1.0\"?>"));
  EXPECT_TRUE(ColoursNear(BoxPixel(10, 10), kWhite, 0));
}

// The tile covers 20..79 at 80 % transparency, so 20 % red shows. The yellow lies on top at
// 25..34. The icon covers 70..89 at half alpha, over the tile up to 79 and over navy after that.
TEST_F(UiTest, SpritesMixByTransparencyAndAlphaInLayerThenAddedOrder) {
  // Added first but on a higher layer: drawn last.
  CartoonObject top({0, 0, 0, 0});
  top.SetPicture(SolidBmp(10, 10, kYellow));
  top.SetLayer(1);
  EXPECT_EQ(box_->AddSprite(top, 25, 25), 1);

  tile_->SetPicture(SolidBmp(60, 60, kRed));
  tile_->SetTransparency(80);
  EXPECT_EQ(box_->AddSprite(*tile_, 20, 20), 2);
  // The sprite is a copy: changing the object afterwards does not reach it.
  tile_->SetPicture(SolidBmp(60, 60, kGreen));
  tile_->SetTransparency(0);

  CartoonObject icon({0, 0, 0, 0});
  icon.SetPicture(SolidPng(20, 20, kGreen, 128));
  EXPECT_EQ(box_->AddSprite(icon, 70, 70), 3);

  CartoonObject unseen({0, 0, 0, 0});
  unseen.SetPicture(SolidBmp(20, 20, kGreen));
  EXPECT_EQ(box_->AddSprite(unseen, 100, 20, false), 4);
  CartoonObject broken({0, 0, 0, 0});
  broken.SetPicture(BytesFromText("RIFF....WEBPVP8 "));
  EXPECT_FALSE(broken.HasPicture());
  EXPECT_EQ(box_->AddSprite(broken, 100, 60), 5);
  EXPECT_EQ(box_->SpriteCount(), 5);

  // 0x422060, as worked out for Mix.
  const uint32_t tileOnNavy = Mix(kRed, kNavy, 0.2);
  EXPECT_TRUE(ColoursNear(BoxPixel(22, 22), tileOnNavy, 2)) << std::hex << BoxPixel(22, 22);
  EXPECT_TRUE(ColoursNear(BoxPixel(28, 28), kYellow, 0));
  EXPECT_TRUE(ColoursNear(BoxPixel(75, 75), Mix(kGreen, tileOnNavy, 128 / 255.0), 2));
  EXPECT_TRUE(ColoursNear(BoxPixel(85, 85), Mix(kGreen, kNavy, 128 / 255.0), 2));
  EXPECT_TRUE(ColoursNear(BoxPixel(105, 25), kNavy, 0)) << "invisible sprite";
  EXPECT_TRUE(ColoursNear(BoxPixel(105, 65), kNavy, 0)) << "sprite without a picture";
}

TEST_F(UiTest, ZoomScalesTheSprite) {
  CartoonObject half({0, 0, 0, 0});
  half.SetPicture(SolidBmp(40, 40, kYellow));
  // The test expects 500 to halve the picture: 40 becomes 20, so yellow ends at (119,29), and
  // (121,31) shows the background.
  half.SetZoom(500);
  box_->AddSprite(half, 100, 10);
  EXPECT_TRUE(ColoursNear(BoxPixel(119, 29), kYellow, 0));
  EXPECT_TRUE(ColoursNear(BoxPixel(121, 31), kNavy, 0));
}

// Navy fails on its blue of 120 and white on every channel, so only the black text of the box
// counts.
bool IsDark(uint32_t p) { return RedOf(p) < 60 && GreenOf(p) < 60 && BlueOf(p) < 60; }
// The label's (255,0,0) passes, while navy and white fail.
bool IsReddish(uint32_t p) { return RedOf(p) > 150 && BlueOf(p) < 100; }

TEST_F(UiTest, DrawnTextStaysOnTheCanvasBelowTheSprites) {
  box_->DrawTextAt(170, 130, "");
  EXPECT_EQ(CountInBox(160, 120, 240, 180, IsDark), 0) << "empty text draws nothing";

  box_->DrawTextAt(170, 130, "Demo");
  RECT once, twice;
  EXPECT_GT(CountInBox(165, 125, 240, 180, IsDark, &once), 20);
  EXPECT_GE(once.left, 170);
  EXPECT_GE(once.top, 130);
  EXPECT_EQ(CountInBox(0, 0, 160, 180, IsDark), 0) << "nothing left of the point";
  EXPECT_EQ(CountInBox(160, 0, 240, 125, IsDark), 0) << "nothing above the point";

  // The same text drawn again lands on the same place (its smoothed edges grow darker); a
  // sprite covers it.
  box_->DrawTextAt(170, 130, "Demo");
  CountInBox(165, 125, 240, 180, IsDark, &twice);
  // Allows a shift of up to 2 pixels in all.
  EXPECT_LE(std::abs(twice.left - once.left) + std::abs(twice.top - once.top), 2);
  CartoonObject cover({0, 0, 0, 0});
  cover.SetPicture(SolidBmp(80, 60, kYellow));
  box_->AddSprite(cover, 160, 120);
  EXPECT_EQ(CountInBox(165, 125, 240, 180, IsDark), 0);

  // A new background picture starts a fresh canvas.
  box_->SetBackgroundPicture(SolidBmp(240, 180, kWhite));
  box_->DrawTextAt(10, 10, "Demo");
  EXPECT_GT(CountInBox(0, 0, 100, 60, IsDark), 20);
}

TEST_F(UiTest, LabelsAboveTheBoxShowTheirTextOnlyAndTheButtonCoversThem) {
  // The label lies at (150,120) of the window, (140,110) of the box.
  EXPECT_EQ(CountInBox(140, 110, 240, 150, IsReddish), 0);
  label_->SetText("WWWW");
  const int red = CountInBox(140, 110, 240, 150, IsReddish);
  EXPECT_GT(red, 20);
  // Between the letters the picture and the white background still show.
  EXPECT_TRUE(ColoursNear(BoxPixel(145, 112), kNavy, 0));

  // The label below the box is hidden by it.
  hidden_->SetText("WWWW");
  EXPECT_EQ(CountInBox(10, 10, 110, 50, IsReddish), 0);

  // The button lies above the label; shown, it covers the label's text there.
  button_->SetVisible(true);
  EXPECT_TRUE(button_->Visible());
  PumpMessagesFor(50);
  int w = 0, h = 0;
  const std::vector<uint32_t> shot = CaptureClientArea(window_->Handle(), &w, &h);
  int redUnderButton = 0;
  // Window client coordinates: the button lies at (200,150) and is 60 x 30.
  for (int y = 150; y < 180; ++y) {
    for (int x = 200; x < 260; ++x)
      redUnderButton += IsReddish(shot[static_cast<size_t>(y) * w + x]);
  }
  EXPECT_EQ(redUnderButton, 0);

  label_->SetText("");
  button_->SetVisible(false);
  EXPECT_EQ(CountInBox(140, 110, 240, 170, IsReddish), 0) << "emptied label leaves nothing";

  // A moved label is drawn at its new place only.
  label_->SetText("WWWW");
  // The window's y of 20 is the box's y of 10.
  label_->SetTop(20);
  EXPECT_EQ(CountInBox(140, 110, 240, 150, IsReddish), 0);
  EXPECT_GT(CountInBox(140, 10, 240, 50, IsReddish), 20);

  // When the box moves, the label keeps its place in the window.
  label_->SetTop(120);
  PumpMessagesFor(50);
  box_->SetLeft(100);
  box_->SetTop(60);
  // With the box at (100,60), the label at window (150,120) lies at (50,60) of the box.
  EXPECT_GT(CountInBox(50, 60, 150, 100, IsReddish), 20);
  EXPECT_EQ(CountInBox(140, 110, 240, 150, IsReddish), 0);
}

TEST_F(UiTest, HandlersGetTheirEventsAndNothingTheyThrowEscapes) {
  int x = -1, y = -1, keys = -1;
  box_->SetRightButtonDownHandler([&](int px, int py, int k) {
    x = px;
    y = py;
    keys = k;
    throw std::runtime_error("thrown by a handler");
  });
  // SendMessageW returns normally although the handler threw, so the throw ends inside the window
  // procedure.
  SendMessageW(box_->Handle(), WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, MAKELPARAM(33, 44));
  EXPECT_EQ(x, 33);
  EXPECT_EQ(y, 44);
  EXPECT_EQ(keys, MK_RBUTTON | MK_SHIFT);

  int clicks = 0;
  button_->SetClickHandler([&] { ++clicks; });
  button_->SetVisible(true);
  SendMessageW(button_->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
  button_->SetEnabled(false);
  EXPECT_FALSE(IsWindowEnabled(button_->Handle()));
  button_->SetCaption("Go");
  wchar_t caption[8] = {};
  GetWindowTextW(button_->Handle(), caption, 8);
  EXPECT_EQ(std::wstring(caption), L"Go");
}

TEST_F(UiTest, TimersTickUntilTheWindowGoes) {
  int ticks = 0;
  window_->AddTimer(20, [&] { ++ticks; });
  // 300 ms at 20 ms would allow about 15 ticks; at least 3 leaves room for a coarse timer.
  PumpMessagesFor(300);
  EXPECT_GE(ticks, 3);
  DestroyWindow(window_->Handle());
  const int atEnd = ticks;
  PumpMessagesFor(100);
  EXPECT_EQ(ticks, atEnd);
  EXPECT_FALSE(window_->Exists());
  // The units outlive their window and ignore what they are told.
  label_->SetText("after");
  button_->SetVisible(true);
  box_->DrawTextAt(1, 1, "after");
  EXPECT_EQ(label_->GetText(), "after");
}

TEST_F(UiTest, CloseQueryDecidesAndTheLoopEndsWithTheLastWindow) {
  bool mayClose = false;
  int destroying = 0;
  WindowSetup setup;
  setup.title = "second";
  setup.width = 200;
  setup.height = 150;
  setup.onMayClose = [&] { return mayClose; };
  setup.onDestroying = [&] { ++destroying; };
  Window second(setup);
  second.Show();
  HWND h = second.Handle();
  // onMayClose gives false, so the window stays and onDestroying is not run.
  SendMessageW(h, WM_CLOSE, 0, 0);
  EXPECT_TRUE(second.Exists());
  EXPECT_EQ(destroying, 0);

  window_.reset();  // one window left
  mayClose = true;
  second.Close();
  EXPECT_TRUE(second.Exists()) << "the close request is posted, not sent";
  // second is the only window left, so its going ends the loop, here with exit code 0.
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_FALSE(second.Exists());
  EXPECT_EQ(destroying, 1);
}

// File scope because a thread timer callback gets no user data. The first tick sends VK_DOWN to
// highlight the first item, and later ticks send VK_RETURN to pick it.
int s_pick_step;
void CALLBACK PickFirstItemOfOpenPopup(HWND, UINT, UINT_PTR, DWORD) {
  // 32768 is the class atom of pop-up menu windows.
  HWND popup = FindWindowW(reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(32768)), nullptr);
  if (!popup || !IsWindowVisible(popup)) return;
  PostMessageW(popup, WM_KEYDOWN, s_pick_step++ == 0 ? VK_DOWN : VK_RETURN, 0);
}

TEST_F(UiTest, PopupRunsThePickedItemsHandlerAfterItCloses) {
  std::vector<std::string> seen;
  MenuBar* menu = window_->SetMenuBar(
      {{"Menu",
        nullptr,
        {{"First", [&] { seen.push_back("first"); }, {}},
         {"Sub", nullptr, {{"Inner", [&] { seen.push_back("inner"); }, {}}}}}}});
  EXPECT_TRUE(menu->ItemEnabled("Inner"));
  EXPECT_FALSE(menu->Popup("First", 10, 10)) << "a plain item is no menu";
  EXPECT_FALSE(menu->Popup("nothing", 10, 10));

  // A thread timer picks the first item of the open pop-up with the keyboard.
  s_pick_step = 0;
  // The pop-up runs its own modal loop inside Popup, and that loop dispatches this thread timer.
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, PickFirstItemOfOpenPopup);
  RECT r;
  GetWindowRect(window_->Handle(), &r);
  EXPECT_TRUE(menu->Popup("Menu", r.left + 30, r.top + 30));
  KillTimer(nullptr, timer);
  seen.push_back("returned");
  PumpMessagesFor(100);
  // The handler runs only once messages are pumped after Popup has returned, so "returned" comes
  // first.
  EXPECT_EQ(seen, (std::vector<std::string>{"returned", "first"}));
}

}  // namespace
