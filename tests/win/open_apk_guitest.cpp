// Opening a package on the real main window, with stand-in tools.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/globals.h"
#include "app/main_window.h"
#include "app/open_apk.h"
#include "app/texts.h"
#include "runner/console_runner.h"
#include "runtime/files.h"
#include "runtime/msgbox.h"
#include "tests/win/standin_tool.h"
#include "tests/win/support/gui_support.h"
#include "tests/win/support/test_support.h"

namespace {

// Records its arguments and lists one device.
const char kAdbBatch[] =
    "@echo off\r\n"
    ">>\"%~dp0calls.txt\" echo %*\r\n"
    "type \"%~dp0devices.txt\"\r\n";

// A pixel of the box D as the screen shows it.
uint32_t BoxPixel(int x, int y) {
  PumpMessagesFor(100);
  int width = 0, height = 0;
  const std::vector<uint32_t> shot =
      CaptureClientArea(static_cast<HWND>(D()->Handle()), &width, &height);
  if (x >= width || y >= height) return 0xFFFFFFFF;
  return shot[static_cast<size_t>(y) * width + x];
}

class OpenApkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Make("open dir"));  // a blank in the program's folder
    dir_ = folder_.Path();
    BeginAppTest();
    FolderCreate(dir_ + "\\adb");
    ASSERT_TRUE(standin::Install(dir_ + "\\adb\\adb.exe", kAdbBatch));
    ASSERT_TRUE(WriteTextFile(dir_ + "\\adb\\devices.txt",
                              "List of devices attached\r\nAB12\tdevice\r\n\r\n"));
    FolderCreate(dir_ + "\\apk");
    ASSERT_TRUE(standin::InstallRecorder(dir_ + "\\apk\\aapt.exe"));
    // A fresh window: 按钮1 hidden, as the template loads it.
    ASSERT_TRUE(LoadMainWindowForTest());
    ASSERT_FALSE(Button1()->Visible());
  }

  void TearDown() override { EndAppTest(); }

  ProgramFolder folder_;
  Text dir_;
};

TEST_F(OpenApkTest, MissingPackageShowsTheBoxAddsTheTileListsDevicesAndKeepsTheButtonHidden) {
  const Text missing = dir_ + "\\gone.apk";
  // Inside the tile, away from the icon's place and from where a label would be drawn.
  const uint32_t background = BoxPixel(60, 300);
  Text path = missing;

  OpenApk(path);

  EXPECT_EQ(g_boxes, std::vector<Box>{Box(missing + "\r\n" + kFileMissing, kCaptionInfo)});
  EXPECT_EQ(ReadTextFile(standin::ArgumentsFile(dir_ + "\\apk\\aapt.exe")), "")
      << "nothing to read";
  EXPECT_FALSE(ApkLoaded);
  EXPECT_EQ(CurrentApk.Path, "");
  EXPECT_EQ(CurrentApk.Label, "");
  EXPECT_TRUE(CurrentApk.IconBytes.empty());

  // The tile goes onto the box all the same; the icon sprite has nothing to draw.
  EXPECT_EQ(D()->SpriteCount(), 2);
  EXPECT_FALSE(AnimObject2()->HasPicture());
  const uint32_t tiled = BoxPixel(60, 300);
  EXPECT_FALSE(ColoursNear(tiled, background, 4)) << std::hex << background << " " << tiled;

  // The devices are listed, so the button's state follows them, yet it stays hidden: no
  // install of a package that was not read.
  EXPECT_EQ(ReadTextFile(dir_ + "\\adb\\calls.txt"), "devices\r\n");
  EXPECT_EQ(Devices.Serials, TextList{"AB12"});
  EXPECT_TRUE(Button1()->Enabled());
  EXPECT_FALSE(Button1()->Visible());
}

// Lists one device after lingering in a program of its own, "adb hang.exe".
const char kLingeringAdbBatch[] =
    "@\"%~dp0adb hang.exe\" sleep 1500\r\n"
    "@type \"%~dp0devices.txt\"\r\n";

// A close request from the title bar, made once while a command runs.
bool g_closeMade = false;
bool g_windowStayed = false;

void CALLBACK RequestCloseDuringARun(HWND, UINT, UINT_PTR, DWORD) {
  if (g_closeMade || !RunnerBusy) return;
  g_closeMade = true;
  HWND main = static_cast<HWND>(MainWindow()->Handle());
  SendMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
  g_windowStayed = IsWindow(main) != FALSE;
}

TEST_F(OpenApkTest, CloseDuringTheDeviceListingIsCarriedOutAfterIt) {
  ASSERT_TRUE(CopyFileTo(TestBinDir() + "\\testchild.exe", dir_ + "\\adb\\adb hang.exe"));
  ASSERT_TRUE(standin::Install(dir_ + "\\adb\\adb.exe", kLingeringAdbBatch));
  HWND main = static_cast<HWND>(MainWindow()->Handle());
  g_closeMade = g_windowStayed = false;
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, RequestCloseDuringARun);
  // A missing package runs no aapt: the only command is the listing.
  Text path = dir_ + "\\gone.apk";

  OpenApk(path);
  KillTimer(nullptr, timer);

  ASSERT_TRUE(g_closeMade);
  EXPECT_TRUE(g_windowStayed) << "kept for the listing's end, not granted at once";
  EXPECT_EQ(Devices.Serials, TextList{"AB12"}) << "the listing ran to its end";
  PumpMessagesFor(500);
  EXPECT_FALSE(IsWindow(main)) << "the kept request was not carried out";
}

}  // namespace
