// The main window on a real display: its place, units, menu, layout, keys, closing and what it
// shows before any package is opened.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/globals.h"
#include "app/main_window.h"
#include "app/resource.h"
#include "app/texts.h"
#include "app/work_files.h"
#include "runner/console_runner.h"
#include "runtime/files.h"
#include "runtime/msgbox.h"
#include "runtime/picture.h"
#include "runtime/resources.h"
#include "tests/win/support/gui_support.h"
#include "tests/win/support/test_support.h"

namespace {

HWND MainHwnd() { return MainWindow()->Handle(); }

// Converts the window rectangle from screen coordinates to the parent's client coordinates. Both
// corners are mapped by reading the RECT as two POINTs. The result can then be compared with the
// Left/Top values that a unit reports.
RECT ChildRect(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Checks the bounds that the unit object keeps, not the real window. Every failure message carries
// name, so the failing unit shows up when several units are checked in a row.
void ExpectBounds(const PlacedUnit* unit, int left, int top, int width, int height,
                  const char* name) {
  EXPECT_EQ(unit->Left(), left) << name;
  EXPECT_EQ(unit->Top(), top) << name;
  EXPECT_EQ(unit->Width(), width) << name;
  EXPECT_EQ(unit->Height(), height) << name;
}

std::wstring MenuCaption(HMENU menu, UINT position) {
  // The buffer is zero-filled, so a position that cannot be read yields an empty caption rather
  // than garbage.
  wchar_t buf[128] = {};
  GetMenuStringW(menu, position, buf, 128, MF_BYPOSITION);
  return buf;
}

class MainWindowTest : public ::testing::Test {
 protected:
  // Globals are reset and boxes recorded before the window loads, so whatever the load does is
  // seen from a clean state. The short pump lets the creation messages run before the window is
  // checked.
  void SetUp() override {
    RunDir = MakeTempDir("main window");
    RunnerBusy = false;
    ResetAppGlobals();
    RecordBoxes();
    LoadMainWindow();
    PumpMessagesFor(50);
    ASSERT_TRUE(MainWindow()->Exists());
  }

  void TearDown() override {
    // Cleared first so that a test which raised the flag does not leave it up for the next one.
    // Tests that already closed the window skip the DestroyWindow.
    RunnerBusy = false;
    if (MainWindow()->Exists()) DestroyWindow(MainHwnd());
    PumpMessagesFor(20);
    SetMessageBoxObserver(nullptr);
    FolderDeleteAll(RunDir);
  }
};

TEST_F(MainWindowTest, ComesUpCentredWithTitleFrameAndIcon) {
  HWND h = MainHwnd();
  wchar_t title[64] = {};
  GetWindowTextW(h, title, 64);
  EXPECT_EQ(std::wstring(title), L"QV-APK\u5de5\u5177");

  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r.right - r.left, 880);
  EXPECT_EQ(r.bottom - r.top, 650);
  // Centred on the primary screen: on a 1920 by 1080 screen, left = (1920 - 880) / 2 = 520 and top
  // = (1080 - 650) / 2 = 215.
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 880) / 2);
  EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 650) / 2);

  const LONG style = GetWindowLongW(h, GWL_STYLE);
  // Each style bit is checked on its own, so a failure names the missing bit in hex.
  for (LONG bit : {WS_CAPTION, WS_SYSMENU, WS_THICKFRAME, WS_MINIMIZEBOX, WS_MAXIMIZEBOX,
                   WS_VISIBLE, WS_CLIPCHILDREN})
    EXPECT_EQ(style & bit, bit) << std::hex << bit;
  EXPECT_FALSE(GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_NE(SendMessageW(h, WM_GETICON, ICON_BIG, 0), 0) << "program icon";
  EXPECT_EQ(GetParent(h), nullptr);
}

TEST_F(MainWindowTest, UnitsStandAsTheTemplateAndTheFirstLayoutPutsThem) {
  const int cw = MainWindow()->ClientWidth();
  const int ch = MainWindow()->ClientHeight();
  // These lower limits keep the fixed positions below inside the client area: MsgBox spans x 500
  // to 900, and MsgBox1's top ch - 274 stays above zero.
  ASSERT_GT(cw, 800);
  ASSERT_GT(ch, 500);

  // D fills the client area; MsgBox1 sits 90 pixels above its bottom.
  ExpectBounds(D(), 0, 0, cw, ch, "D");
  const RECT d = ChildRect(D()->Handle());
  EXPECT_EQ(d.left, 0);
  EXPECT_EQ(d.top, 0);
  EXPECT_EQ(d.right, cw);
  EXPECT_EQ(d.bottom, ch);
  // With ch = 600, MsgBox1 spans 326 to 510, and 510 leaves 90 pixels below it.
  ExpectBounds(MsgBox1(), 500, ch - 90 - 184, 400, 184, "MsgBox1");
  ExpectBounds(MsgBox(), 500, 40, 400, 184, "MsgBox");
  EXPECT_EQ(MsgBox1()->GetText(), "");
  EXPECT_EQ(MsgBox()->GetText(), "");
  EXPECT_EQ(MsgBox1()->Colour().r, 128);
  EXPECT_EQ(MsgBox1()->Colour().g, 128);
  EXPECT_EQ(MsgBox1()->Colour().b, 128);
  EXPECT_EQ(MsgBox()->Colour().r, 255);
  EXPECT_EQ(MsgBox()->Colour().b, 255);

  // 按钮1: hidden, enabled, a plain push button with its caption.
  HWND button = Button1()->Handle();
  ExpectBounds(Button1(), 90, 380, 80, 32, "Button1");
  const RECT b = ChildRect(button);
  EXPECT_EQ(b.left, 90);
  EXPECT_EQ(b.top, 380);
  EXPECT_EQ(b.right - b.left, 80);
  EXPECT_EQ(b.bottom - b.top, 32);
  EXPECT_FALSE(Button1()->Visible());
  EXPECT_FALSE(IsWindowVisible(button));
  EXPECT_TRUE(Button1()->Enabled());
  EXPECT_TRUE(IsWindowEnabled(button));
  wchar_t caption[32] = {};
  GetWindowTextW(button, caption, 32);
  EXPECT_EQ(std::wstring(caption), L"\u5b89\u88c5\u5230\u624b\u673a");
  const LONG style = GetWindowLongW(button, GWL_STYLE);
  EXPECT_EQ(style & BS_TYPEMASK, BS_PUSHBUTTON);
  EXPECT_TRUE(style & WS_TABSTOP);
  EXPECT_TRUE(style & BS_MULTILINE);

  // Stacking among the child windows: the button lies above the box.
  EXPECT_EQ(GetWindow(MainHwnd(), GW_CHILD), button);
  // GW_CHILD gives the topmost child, and GW_HWNDNEXT the one just below it.
  EXPECT_EQ(GetWindow(button, GW_HWNDNEXT), D()->Handle());

  // The objects are templates only; the box holds no sprite yet.
  EXPECT_EQ(AnimObject1()->Transparency(), 80);
  EXPECT_EQ(AnimObject2()->Transparency(), 0);
  EXPECT_EQ(AnimObject1()->Zoom(), 1000);
  EXPECT_EQ(AnimObject2()->Zoom(), 1000);
  EXPECT_EQ(AnimObject1()->Layer(), 0);
  EXPECT_FALSE(AnimObject1()->HasPicture());
  EXPECT_FALSE(AnimObject2()->HasPicture());
  EXPECT_EQ(D()->SpriteCount(), 0);
  EXPECT_EQ(Clock1()->Interval(), 100);
  EXPECT_EQ(Clock2()->Interval(), 2000);
}

TEST_F(MainWindowTest, LabelsAndBoxUseTheFontsOfTheTemplate) {
  struct Case {
    const char* name;
    HFONT font;
    LONG height;
  } cases[] = {{"MsgBox1", MsgBox1()->FontHandle(), -12},
               {"MsgBox", MsgBox()->FontHandle(), -12},
               {"D", D()->FontHandle(), -19}};
  // Each font's LOGFONT is read back from its handle. Every field is compared as a raw number, so
  // any change in how the fonts are made shows up here.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LOGFONTW f = {};
    ASSERT_EQ(GetObjectW(c.font, sizeof f, &f), static_cast<int>(sizeof f));
    EXPECT_EQ(std::wstring(f.lfFaceName), L"\u5fae\u8f6f\u96c5\u9ed1");
    EXPECT_EQ(f.lfHeight, c.height);
    EXPECT_EQ(f.lfWeight, 400);
    EXPECT_EQ(f.lfItalic, 0);
    EXPECT_EQ(f.lfUnderline, 0);
    EXPECT_EQ(f.lfStrikeOut, 0);
    EXPECT_EQ(f.lfCharSet, 134);
    EXPECT_EQ(f.lfOutPrecision, 3);
    EXPECT_EQ(f.lfClipPrecision, 2);
    EXPECT_EQ(f.lfQuality, 1);
    EXPECT_EQ(f.lfPitchAndFamily, 0x22);
  }
}

TEST_F(MainWindowTest, EveryResizeLaysOutTheBoxAndTheBottomLabel) {
  HWND h = MainHwnd();
  struct Case {
    int width;
    int height;
  } cases[] = {{600, 400}, {1000, 700}, {300, 250}, {880, 650}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    SetWindowPos(h, nullptr, 0, 0, c.width, c.height, SWP_NOMOVE | SWP_NOZORDER);
    const int cw = MainWindow()->ClientWidth();
    const int ch = MainWindow()->ClientHeight();
    ExpectBounds(D(), 0, 0, cw, ch, "D");
    // Only D and MsgBox1 follow the client size; MsgBox and Button1 keep their fixed places
    // whatever the size.
    ExpectBounds(MsgBox1(), 500, ch - 90 - 184, 400, 184, "MsgBox1");
    ExpectBounds(MsgBox(), 500, 40, 400, 184, "MsgBox");
    ExpectBounds(Button1(), 90, 380, 80, 32, "Button1");
  }

  // Minimised, the client area is empty: D is 0 high and MsgBox1 goes above the top edge.
  const int ch = MainWindow()->ClientHeight();
  ShowWindow(h, SW_MINIMIZE);
  PumpMessagesFor(100);
  EXPECT_EQ(D()->Height(), 0);
  // With a client height of 0, the top is 0 - 90 - 184 = -274.
  EXPECT_EQ(MsgBox1()->Top(), -274);
  ShowWindow(h, SW_RESTORE);
  PumpMessagesFor(100);
  // Restoring gives back the height recorded before minimising, so the layout returns to where it
  // was.
  EXPECT_EQ(D()->Height(), ch);
  EXPECT_EQ(MsgBox1()->Top(), ch - 274);
}

TEST_F(MainWindowTest, LabelTimerPutsMsgBoxBackAt40) {
  // Clock1's interval was shown to be 100 ms, so the 300 ms pump allows about three ticks to move
  // MsgBox back.
  MsgBox()->SetTop(7);
  PumpMessagesFor(300);  // a few ticks of 时钟1
  EXPECT_EQ(MsgBox()->Top(), 40);
  EXPECT_EQ(MsgBox()->Left(), 500);
}

TEST_F(MainWindowTest, MenuBarHoldsTheMenuTreeAllEnabled) {
  HMENU bar = GetMenu(MainHwnd());
  ASSERT_NE(bar, nullptr);
  // One top-level item leads to a popup of four entries: two commands, a separator at position 2,
  // and the reboot sub-menu at position 3.
  ASSERT_EQ(GetMenuItemCount(bar), 1);
  EXPECT_EQ(MenuCaption(bar, 0), L"\u83dc\u5355");  // 菜单
  HMENU menu = GetSubMenu(bar, 0);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 4);
  EXPECT_EQ(MenuCaption(menu, 0), L"\u53cd\u7f16\u8bd1");  // 反编译
  EXPECT_EQ(MenuCaption(menu, 1),
            L"\u67e5\u770b\u6709\u5173\u6b64\u8f6f\u4ef6\u4fe1\u606f");  // 查看有关此软件信息
  EXPECT_TRUE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_EQ(MenuCaption(menu, 3), L"\u91cd\u542f\u8bbe\u5907");  // 重启设备
  HMENU reboot = GetSubMenu(menu, 3);
  ASSERT_NE(reboot, nullptr);
  ASSERT_EQ(GetMenuItemCount(reboot), 3);
  EXPECT_EQ(MenuCaption(reboot, 0), L"\u666e\u901a\u91cd\u542f");
  EXPECT_EQ(MenuCaption(reboot, 1), L"\u91cd\u542f\u5230Recovery\u754c\u9762");
  EXPECT_EQ(MenuCaption(reboot, 2), L"\u91cd\u542f\u5230bootloader\u754c\u9762");
  for (HMENU m : {menu, reboot}) {
    for (int i = 0; i < GetMenuItemCount(m); ++i) {
      const UINT state = GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION);
      // Separators are skipped; every other item must be neither greyed, disabled nor checked.
      if (state & MF_SEPARATOR) continue;
      EXPECT_FALSE(state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) << i;
    }
  }

  // Items are reached by caption, the sub-menu 重启设备 too.
  for (const char* caption : {kMenuDecompile, kMenuWebSearch, kMenuReboot, kMenuRebootNormal,
                              kMenuRebootRecovery, kMenuRebootBootloader, kMenuRoot}) {
    EXPECT_TRUE(MainMenu()->ItemEnabled(caption)) << caption;
  }
  // The change made by caption is read back from the real menu by position, so it is seen to reach
  // the sub-menu's own entry.
  EXPECT_TRUE(MainMenu()->SetItemEnabled(kMenuReboot, false));
  EXPECT_TRUE(GetMenuState(menu, 3, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_FALSE(MainMenu()->ItemEnabled(kMenuReboot));
  EXPECT_TRUE(MainMenu()->SetItemEnabled(kMenuReboot, true));
  EXPECT_FALSE(GetMenuState(menu, 3, MF_BYPOSITION) & MF_GRAYED);
  // An unknown caption changes nothing and reports false.
  EXPECT_FALSE(MainMenu()->SetItemEnabled("no such item", false));
}

TEST_F(MainWindowTest, CloseIsRefusedWhileACommandRuns) {
  HWND h = MainHwnd();
  RunnerBusy = true;
  // Both ways of closing are tried; with the flag raised, neither destroys the window.
  SendMessageW(h, WM_CLOSE, 0, 0);
  SendMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0);
  PumpMessagesFor(50);
  EXPECT_TRUE(IsWindow(h));
  EXPECT_TRUE(MainWindow()->Exists());
  EXPECT_TRUE(g_boxes.empty()) << "a refused close shows nothing";

  RunnerBusy = false;
  SendMessageW(h, WM_CLOSE, 0, 0);
  // The send returns only after the window has gone, so no pump is needed before this check.
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(MainWindow()->Exists());
}

TEST_F(MainWindowTest, ClosingDeletesTheWorkingFolderAndArchive) {
  const Text work = RunDir + "\\.tmp";
  ASSERT_TRUE(FolderCreate(work));
  ASSERT_TRUE(FolderCreate(work + "\\res"));
  ASSERT_TRUE(WriteTextFile(work + "\\res\\icon.png", "x"));
  ASSERT_TRUE(WriteTextFile(RunDir + "\\.tmp.zip", "PK"));
  ASSERT_TRUE(WriteTextFile(RunDir + "\\keep.txt", "k"));

  // The working folder goes with its contents, and so does the archive; other files in RunDir
  // stay.
  SendMessageW(MainHwnd(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(MainWindow()->Exists());
  EXPECT_FALSE(FileExists(work));
  EXPECT_FALSE(FileExists(RunDir + "\\.tmp.zip"));
  EXPECT_TRUE(FileExists(RunDir + "\\keep.txt"));
  EXPECT_TRUE(g_boxes.empty());
}

// What the ticks of a thread timer saw while the main window waited for the working files.
struct SeenWhileWaiting {
  int ticks = 0;
  int busy = 0;        // ticks that found the runner's flag up
  int filesThere = 0;  // ticks that found the working folder still there
} g_seen;

// A thread timer without a window fires only while this thread dispatches messages. Its ticks
// therefore count the message loops run inside a close or a wait.
void CALLBACK NoteWhileWaiting(HWND, UINT, UINT_PTR, DWORD) {
  ++g_seen.ticks;
  if (RunnerBusy) ++g_seen.busy;
  if (FileExists(RunDir + "\\.tmp")) ++g_seen.filesThere;
}

TEST_F(MainWindowTest, ClosingWaitsWhileAnotherCopyHoldsTheWorkingFiles) {
  const Text work = RunDir + "\\.tmp";
  ASSERT_TRUE(FolderCreate(work));
  ASSERT_TRUE(WriteTextFile(RunDir + "\\.tmp.zip", "PK"));
  // Long enough to outlast the window's going, which takes a while under Wine.
  FolderLockHolder other(RunDir, 6000);
  ASSERT_TRUE(other.Holding());

  g_seen = SeenWhileWaiting();
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, NoteWhileWaiting);
  const ULONGLONG start = GetTickCount64();
  // The close must wait for the other process: spent of at least 3000 ms and a tick that still
  // found the folder show that the deletion came only after the wait.
  SendMessageW(MainHwnd(), WM_CLOSE, 0, 0);
  const ULONGLONG spent = GetTickCount64() - start;
  KillTimer(nullptr, timer);
  EXPECT_FALSE(MainWindow()->Exists());
  EXPECT_GE(spent, 3000u) << "deleted without waiting";
  EXPECT_GT(g_seen.filesThere, 0);
  EXPECT_FALSE(FileExists(work));
  EXPECT_FALSE(FileExists(RunDir + "\\.tmp.zip"));
  EXPECT_TRUE(g_boxes.empty());
}

// While another copy holds the working files the window is kept as while a command runs: its
// messages are handled, but a close is refused and the handlers that wait for the runner wait.
// After the limit the copy goes on, and the window closes again as usual.
TEST_F(MainWindowTest, WaitForTheWorkingFilesKeepsTheWindowAsDuringACommand) {
  FolderLockHolder other(RunDir, 4000);
  ASSERT_TRUE(other.Holding());
  g_seen = SeenWhileWaiting();
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, NoteWhileWaiting);
  // Posted, not sent, so the close arrives while LockWorkFiles waits and dispatches messages.
  PostMessageW(MainHwnd(), WM_CLOSE, 0, 0);
  {
    // The other process holds the lock for 4000 ms, so this 1000 ms wait ends without the lock.
    // The block ends it before the checks that follow.
    const FolderLock workFiles = LockWorkFiles(1000);
    EXPECT_FALSE(workFiles.Held());
  }
  KillTimer(nullptr, timer);
  EXPECT_TRUE(MainWindow()->Exists()) << "closed while waiting";
  EXPECT_GT(g_seen.ticks, 5);
  // Every tick found the runner flag up, so the flag stayed raised for the whole wait and was
  // lowered afterwards.
  EXPECT_EQ(g_seen.busy, g_seen.ticks);
  EXPECT_FALSE(RunnerBusy);
  // The other copy still holds the files: the close waits until it has gone.
  SendMessageW(MainHwnd(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(MainWindow()->Exists());
  // By the time the close returns, the holder's process has ended.
  EXPECT_NE(WaitForSingleObject(other.Process(), 0), WAIT_TIMEOUT);
}

TEST_F(MainWindowTest, ClosingWithoutWorkingFilesSaysNothing) {
  SendMessageW(MainHwnd(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(MainWindow()->Exists());
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(MainWindowTest, EscapeEnterAndF1DoNothing) {
  HWND h = MainHwnd();
  Button1()->SetVisible(true);
  HWND button = Button1()->Handle();
  // Each key is tried with focus on the window and then on the button; focus must be where it was
  // and the window must still exist.
  for (HWND focus : {h, button}) {
    SetFocus(focus);
    const HWND before = GetFocus();
    for (WPARAM key : {VK_ESCAPE, VK_RETURN, VK_F1}) {
      PostMessageW(before, WM_KEYDOWN, key, 1);
      // Escape and Enter also send their characters, 27 and 13; F1 has no character.
      if (key != VK_F1) PostMessageW(before, WM_CHAR, key == VK_ESCAPE ? 27 : 13, 1);
      // 0xC0000001 is a key-up with a repeat count of 1 and the previous-state and transition bits
      // set.
      PostMessageW(before, WM_KEYUP, key, 0xC0000001);
      PumpMessagesFor(30);
      ASSERT_TRUE(IsWindow(h)) << key;
      EXPECT_EQ(GetFocus(), before) << key;
    }
  }
  EXPECT_TRUE(MainWindow()->Exists());
}

TEST_F(MainWindowTest, ScreenShowsTheBackgroundPictureAndNothingElse) {
  Picture picture;
  ASSERT_TRUE(DecodePicture(ResourceBytes(IDR_BACKGROUND_JPG), &picture));
  // The client area is smaller than 1920 by 1080, so every sampled client pixel has a picture
  // pixel at the same x and y.
  ASSERT_EQ(picture.width, 1920);
  ASSERT_EQ(picture.height, 1080);

  HWND h = MainHwnd();
  SetForegroundWindow(h);
  UpdateWindow(h);
  PumpMessagesFor(400);  // the label timer ticks; with no package it draws nothing
  int width = 0, height = 0;
  const std::vector<uint32_t> shot = CaptureClientArea(h, &width, &height);
  ASSERT_EQ(width, MainWindow()->ClientWidth());
  ASSERT_GT(height, 400);

  // The picture at its natural size from the top-left corner: every sampled pixel matches it,
  // where the hidden button and the empty labels lie too.
  int darkBlue = 0, samples = 0, mismatches = 0;
  auto check = [&](int x, int y) {
    const uint32_t seen = shot[static_cast<size_t>(y) * width + x];
    // The top byte is masked off, so only the three colour channels are compared.
    const uint32_t want = picture.pixels[static_cast<size_t>(y) * picture.width + x] & 0xFFFFFF;
    ++samples;
    // Each mismatch is counted, but failures are reported for the first four only, so a wholly
    // wrong screen does not flood the log.
    if (!ColoursNear(seen, want, 2) && ++mismatches < 5) {
      ADD_FAILURE() << "pixel " << x << "," << y << std::hex << " seen " << seen << " want "
                    << want;
    }
    // A pixel counts as dark blue when its blue exceeds its red and its red is below 100. More
    // than three quarters of the samples must be such pixels.
    if (BlueOf(seen) > RedOf(seen) && RedOf(seen) < 100) ++darkBlue;
  };
  // A coarse grid with steps of 23 rows and 31 columns covers the whole client area.
  for (int y = 0; y < height; y += 23) {
    for (int x = 0; x < width; x += 31) check(x, y);
  }
  // Rows 380 to 408 and columns 90 to 162 cover the 80 by 32 rectangle of the hidden button.
  for (int y = 380; y < 412; y += 4) {
    for (int x = 90; x < 170; x += 8) check(x, y);  // where 按钮1 lies hidden
  }
  // Row 60 lies inside MsgBox, which spans 40 to 224 vertically from x 500.
  for (int x = 500; x < width; x += 5) check(x, 60);  // across MsgBox
  EXPECT_EQ(mismatches, 0) << "of " << samples;
  EXPECT_GT(darkBlue, samples * 3 / 4) << "mostly dark blue, not white";
}

}  // namespace
