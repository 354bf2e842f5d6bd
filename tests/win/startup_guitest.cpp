// The start of the real program with stand-in tools: what its command line makes it open.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/main_window.h"
#include "app/texts.h"
#include "runtime/files.h"
#include "runtime/gbk.h"
#include "runtime/msgbox.h"
#include "tests/win/standin_tool.h"
#include "tests/win/support/gui_support.h"
#include "tests/win/support/test_support.h"

namespace {

// aapt records what it is asked to read and prints a label with an icon name that leads out of
// the working folder: such an icon is not extracted, so the read ends without a box.
const char kAaptBatch[] =
    "@echo off\r\n"
    ">>\"%~dp0calls.txt\" echo %*\r\n"
    "echo application: label='One' icon='../icon.png'\r\n";
// adb lists no device.
const char kAdbBatch[] = "@echo off\r\necho List of devices attached\r\necho.\r\n";

// The part of the box where an opened package puts its tile, its icon and its label.
const RECT kPackageArea = {50, 50, 439, 449};

std::vector<uint32_t> PackageAreaOf(HWND box) {
  int width = 0, height = 0;
  const std::vector<uint32_t> shot = CaptureClientArea(box, &width, &height);
  std::vector<uint32_t> area;
  if (width < kPackageArea.right || height < kPackageArea.bottom) return area;
  for (int y = kPackageArea.top; y < kPackageArea.bottom; ++y) {
    for (int x = kPackageArea.left; x < kPackageArea.right; ++x) {
      area.push_back(shot[static_cast<size_t>(y) * width + x]);
    }
  }
  return area;
}

// How many pixels differ by more than a little.
int DifferentPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += ColoursNear(a[i], b[i], 2) ? 0 : 1;
  return n;
}

class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tool_ = MakeTempDir("start tool");
    packages_ = MakeTempDir("start packages");
    ASSERT_TRUE(CopyFileTo(ToolDir() + "\\qvapk.exe", tool_ + "\\qvapk.exe"));
    FolderCreate(tool_ + "\\apk");
    FolderCreate(tool_ + "\\adb");
    ASSERT_TRUE(standin::Install(tool_ + "\\apk\\aapt.exe", kAaptBatch));
    ASSERT_TRUE(standin::Install(tool_ + "\\adb\\adb.exe", kAdbBatch));

    // The box of a window that opened nothing, from this process; then out of the way.
    ASSERT_TRUE(self_.Make("start self"));
    RecordBoxes();
    ResetAppGlobals();
    ASSERT_TRUE(LoadMainWindowForTest());
    PumpMessagesFor(300);
    empty_box_ = PackageAreaOf(static_cast<HWND>(D()->Handle()));
    ASSERT_FALSE(empty_box_.empty());
    ShowWindow(static_cast<HWND>(MainWindow()->Handle()), SW_HIDE);
  }

  void TearDown() override {
    SetMessageBoxObserver(nullptr);
    FolderDeleteAll(tool_);
    FolderDeleteAll(packages_);
  }

  std::wstring ProgramCommand(const std::wstring& arguments) {
    return L"\"" + WideFromGbk(tool_ + "\\qvapk.exe") + L"\"" + arguments;
  }
  Text AaptCalls() { return ReadTextFile(tool_ + "\\apk\\calls.txt"); }

  ProgramFolder self_;
  Text tool_, packages_;
  std::vector<uint32_t> empty_box_;
};

TEST_F(StartUpTest, WithoutAnArgumentNothingIsOpenedAndNoBoxAppears) {
  StartedProgram run(ProgramCommand(L""));
  ASSERT_TRUE(run.Started());
  ProgramWindows w;
  ASSERT_TRUE((w = WaitForMainWindow(run.Pid(), 30)).main);
  // Time for the label timer and the first device poll.
  Sleep(2500);
  w = WindowsOf(run.Pid());
  EXPECT_EQ(w.dialog, nullptr);
  EXPECT_EQ(AaptCalls(), "");
  ASSERT_NE(w.main, nullptr);
  EXPECT_FALSE(InstallButtonShown(w.main));
  // No tile, no icon, no label: the box as a window that opened nothing shows it.
  const HWND box = CartoonBoxOf(w.main);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(DifferentPixels(PackageAreaOf(box), empty_box_), 0);
}

TEST_F(StartUpTest, OfSeveralArgumentsOnlyTheFirstIsOpened) {
  const Text first = packages_ + "\\first one.apk";
  const Text second = packages_ + "\\second.apk";
  ASSERT_TRUE(WriteTextFile(first, "read by the stand-in only"));
  ASSERT_TRUE(WriteTextFile(second, "read by the stand-in only"));
  StartedProgram run(ProgramCommand(L" \"" + WideFromGbk(first) + L"\" \"" + WideFromGbk(second) +
                                    L"\" " + WideFromGbk(second)));
  ASSERT_TRUE(run.Started());
  ProgramWindows w = WaitForPackageOrBox(run.Pid(), 30);
  ASSERT_TRUE(w.dialog || (w.main && InstallButtonShown(w.main))) << "the package was not opened";
  ASSERT_EQ(w.dialog, nullptr);
  // Time for a further read, were there one.
  Sleep(2000);
  EXPECT_EQ(AaptCalls(), "dump badging \"" + first + "\"\r\n");
  // The same look at the box sees what was opened.
  const HWND box = CartoonBoxOf(w.main);
  ASSERT_NE(box, nullptr);
  EXPECT_GT(DifferentPixels(PackageAreaOf(box), empty_box_), 1000);
}

TEST_F(StartUpTest, UnwritableToolFolderIsNamedInOneBoxAndTheToolGoesOn) {
  UnwritableFolder locked(tool_);
  ASSERT_TRUE(locked.Made());
  StartedProgram run(ProgramCommand(L""));
  ASSERT_TRUE(run.Started());
  ProgramWindows w;
  ASSERT_TRUE((w = WaitForBox(run.Pid(), 30)).dialog);
  // The box comes before the window, and names the folder.
  EXPECT_EQ(w.main, nullptr);
  EXPECT_EQ(DialogText(w.dialog), kToolDirNotWritable + Text("\r\n") + tool_);
  wchar_t caption[64] = {};
  GetWindowTextW(w.dialog, caption, 64);
  EXPECT_EQ(GbkFromWide(caption), kCaptionInfo);
  PostMessageW(w.dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(w.dialog, IDOK)));
  // Then the tool starts as it always does.
  EXPECT_TRUE((w = WaitForMainWindow(run.Pid(), 30)).main);
}

}  // namespace
