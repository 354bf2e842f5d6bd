// Install and decompile on the real main window, with a stand-in adb and apktool.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/globals.h"
#include "app/handlers.h"
#include "app/install.h"
#include "app/main_window.h"
#include "app/texts.h"
#include "runner/console_runner.h"
#include "runtime/files.h"
#include "runtime/msgbox.h"
#include "tests/win/recorded_starts.h"
#include "tests/win/standin_tool.h"
#include "tests/win/support/gui_support.h"
#include "tests/win/support/test_support.h"

namespace {

// 点击确定开始反编译，过程可能花费几秒到几分钟的时间。 and the result box: caption 反编译完毕,
// 以下是反编译结果: before the output, 若成功，反编译的文件在 根目录的\FBY\内。 after it.
const Text kConfirm =
    "\xb5\xe3\xbb\xf7\xc8\xb7\xb6\xa8\xbf\xaa\xca\xbc\xb7\xb4\xb1\xe0\xd2\xeb\xa3\xac\xb9\xfd\xb3"
    "\xcc\xbf\xc9\xc4\xdc\xbb\xa8\xb7\xd1\xbc\xb8\xc3\xeb\xb5\xbd\xbc\xb8\xb7\xd6\xd6\xd3\xb5\xc4"
    "\xca\xb1\xbc\xe4\xa1\xa3";
const Text kInfoCaption = "\xd0\xc5\xcf\xa2\xa3\xba";
const Text kDoneCaption = "\xb7\xb4\xb1\xe0\xd2\xeb\xcd\xea\xb1\xcf";
const Text kResultHead =
    "\xd2\xd4\xcf\xc2\xca\xc7\xb7\xb4\xb1\xe0\xd2\xeb\xbd\xe1\xb9\xfb:\r\n\r\n";
const Text kResultTail =
    "\r\n\r\n\xc8\xf4\xb3\xc9\xb9\xa6\xa3\xac\xb7\xb4\xb1\xe0\xd2\xeb\xb5\xc4\xce\xc4\xbc\xfe\xd4"
    "\xda \xb8\xf9\xc4\xbf\xc2\xbc\xb5\xc4\\FBY\\\xc4\xda\xa1\xa3";

// devices: lists devices.txt. install: records the package argument, prints, then waits (for a
// while at most) until go.txt appears, and prints again. print: says something.
const char kAdbBatch[] =
    "@echo off\r\n"
    ">>\"%~dp0calls.txt\" echo %*\r\n"
    "if \"%1\"==\"devices\" type \"%~dp0devices.txt\"\r\n"
    "if \"%1\"==\"print\" echo some output\r\n"
    "if not \"%1\"==\"install\" exit /b 0\r\n"
    ">>\"%~dp0calls.txt\" echo [%~2] [%3]\r\n"
    "type \"%~dp0install1.txt\"\r\n"
    "set n=0\r\n"
    ":wait\r\n"
    "if exist \"%~dp0go.txt\" goto done\r\n"
    "set /a n+=1\r\n"
    "if %n% lss 5000 goto wait\r\n"
    ":done\r\n"
    "type \"%~dp0install2.txt\"\r\n";

// Records its arguments one by one and whether the output folder still held the old run's file,
// fills the folder and prints out.txt.
const char kApktoolBatch[] =
    "@echo off\r\n"
    ">>\"%~dp0calls.txt\" echo [%1] [%2] [%~3] [%~4] [%5]\r\n"
    "if exist \"%~4\\old.txt\" >>\"%~dp0calls.txt\" echo stale\r\n"
    "mkdir \"%~4\"\r\n"
    ">\"%~4\\apktool.yml\" echo version: 2\r\n"
    "type \"%~dp0out.txt\"\r\n";

// What a receiver or a timer saw while a command ran.
struct DuringRun {
  int calls = 0;
  bool busy = false;
  bool button1Enabled = true;
  bool waitCursor = false;
  Text msgBox;
  Text msgBox1;
};
DuringRun g_during;

void Observe() {
  ++g_during.calls;
  g_during.busy = RunnerBusy;
  g_during.button1Enabled = Button1()->Enabled();
  g_during.waitCursor = GetCursor() == LoadCursor(nullptr, IDC_WAIT);
  g_during.msgBox = MsgBox()->GetText();
  g_during.msgBox1 = MsgBox1()->GetText();
}

void ObservingReceiver(const Text&) { Observe(); }

class InstallDecompileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Make("tool dir"));  // a blank in the program's folder
    dir_ = folder_.Path();
    RecordBoxes();
    g_during = DuringRun();
    ResetAppGlobals();
    RunnerReceiver = nullptr;
    RunnerLastOutput.clear();
    // A package with a blank in its name was read.
    package_ = dir_ + "\\my app.apk";
    CurrentApk.Path = package_;
    ApkLoaded = true;
    ASSERT_TRUE(LoadMainWindowForTest());
    Button1()->SetVisible(true);

    FolderCreate(dir_ + "\\adb");
    ASSERT_TRUE(standin::Install(dir_ + "\\adb\\adb.exe", kAdbBatch));
    ASSERT_TRUE(WriteTextFile(dir_ + "\\adb\\devices.txt",
                              "List of devices attached\r\nAB12\tdevice\r\n\r\n"));
    FolderCreate(dir_ + "\\apk");
    ASSERT_TRUE(WriteTextFile(dir_ + "\\apk\\apktool.bat", kApktoolBatch));
    SetApktoolOutput("");
    SetInstallOutput("", "");
  }

  void TearDown() override { EndAppTest(); }

  void SetApktoolOutput(const Text& out) {
    ASSERT_TRUE(WriteTextFile(dir_ + "\\apk\\out.txt", out));
  }
  // What adb install prints before and after it waits for go.txt; go says whether go.txt is
  // there from the start.
  void SetInstallOutput(const Text& first, const Text& second, bool go = true) {
    ASSERT_TRUE(WriteTextFile(dir_ + "\\adb\\install1.txt", first));
    ASSERT_TRUE(WriteTextFile(dir_ + "\\adb\\install2.txt", second));
    if (go) {
      ASSERT_TRUE(WriteTextFile(dir_ + "\\adb\\go.txt", "go"));
    } else {
      FileDelete(dir_ + "\\adb\\go.txt");
    }
  }
  Text AdbCalls() { return ReadTextFile(dir_ + "\\adb\\calls.txt"); }
  Text ApktoolCalls() { return ReadTextFile(dir_ + "\\apk\\calls.txt"); }
  Text ApktoolArguments() { return "[d] [-f] [" + package_ + "] [" + dir_ + "\\FBY] []\r\n"; }

  ProgramFolder folder_;
  Text dir_;
  Text package_;
};

// A timer tick during the install, once adb has printed its first line; it lets adb finish.
Text g_go_file;
void CALLBACK TickDuringInstall(HWND, UINT, UINT_PTR, DWORD) {
  if (!RunnerBusy || InstallLog.empty() || g_during.calls > 0) return;
  OnDevicePollTimer();
  Observe();
  WriteTextFile(g_go_file, "go");
}

TEST_F(InstallDecompileTest, InstallKeepsAdbsOutputForTheNextPoll) {
  const Text first = "Performing Streamed Install\r\n";
  const Text second = "Success\r\n";
  SetInstallOutput(first, second, false);
  g_go_file = dir_ + "\\adb\\go.txt";
  InstallLog = "an earlier install\r\n";
  Button1()->SetEnabled(true);

  const UINT_PTR timer = SetTimer(nullptr, 0, 20, TickDuringInstall);
  OnInstallButtonClick();
  KillTimer(nullptr, timer);

  // The package path with its blank reached adb as one argument.
  EXPECT_EQ(AdbCalls(), "install \"" + package_ + "\"\r\n[" + package_ + "] []\r\n");
  EXPECT_TRUE(RunnerReceiver == InstallOutputReceiver);
  EXPECT_EQ(InstallLog, first + second + "\r\n");
  EXPECT_TRUE(Button1()->Enabled());
  EXPECT_NE(GetCursor(), LoadCursor(nullptr, IDC_WAIT));

  // The tick during the run: 按钮1 disabled, the wait cursor up, the output not yet shown and
  // nothing listed.
  ASSERT_EQ(g_during.calls, 1);
  EXPECT_TRUE(g_during.busy);
  EXPECT_FALSE(g_during.button1Enabled);
  EXPECT_TRUE(g_during.waitCursor);
  EXPECT_EQ(g_during.msgBox, "");
  EXPECT_EQ(g_during.msgBox1, "");
  EXPECT_EQ(MsgBox1()->GetText(), "");

  OnDevicePollTimer();
  EXPECT_EQ(MsgBox1()->GetText(), first + second + "\r\n");

  // An install that prints nothing leaves nothing for the label.
  SetInstallOutput("", "");
  OnInstallButtonClick();
  EXPECT_EQ(InstallLog, "");
  OnDevicePollTimer();
  EXPECT_EQ(MsgBox1()->GetText(), "");
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(InstallDecompileTest, DecompileDeletesTheOldFolderAndShowsItsOwnOutput) {
  FolderCreate(dir_ + "\\FBY");
  ASSERT_TRUE(WriteTextFile(dir_ + "\\FBY\\old.txt", "from the last decompile"));
  const Text out = "I: Using Apktool 2.7.0 on my app.apk\r\nI: Loading resource table...\r\n";
  SetApktoolOutput(out);
  RunnerLastOutput = "an older run";
  Button1()->SetEnabled(false);  // no device at the last poll
  RunnerReceiver = ObservingReceiver;

  OnMenuDecompile();

  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[0], Box(kConfirm, kInfoCaption));
  EXPECT_EQ(g_boxes[1], Box(kResultHead + out + kResultTail, kDoneCaption));
  EXPECT_EQ(ApktoolCalls(), ApktoolArguments());  // FBY was gone before apktool ran
  EXPECT_FALSE(FileExists(dir_ + "\\FBY\\old.txt"));
  EXPECT_TRUE(FileExists(dir_ + "\\FBY\\apktool.yml"));
  EXPECT_TRUE(RunnerLastOutput.empty());

  EXPECT_GE(g_during.calls, 1);
  EXPECT_TRUE(g_during.busy);
  EXPECT_FALSE(g_during.button1Enabled);
  EXPECT_TRUE(g_during.waitCursor);
  EXPECT_TRUE(Button1()->Enabled());  // also without a device
  EXPECT_NE(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
}

TEST_F(InstallDecompileTest, EachResultBoxShowsOnlyItsOwnRunsOutput) {
  // Each decompile comes after an install that printed something.
  SetInstallOutput("Success\r\n", "");
  const Text outputs[] = {"first run\r\n", "", "second run\r\n"};
  for (const Text& out : outputs) {
    SCOPED_TRACE(out);
    OnInstallButtonClick();
    ASSERT_EQ(RunnerLastOutput, "Success\r\n");
    SetApktoolOutput(out);
    g_boxes.clear();
    OnMenuDecompile();
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[1].first, kResultHead + out + kResultTail);
    EXPECT_TRUE(RunnerLastOutput.empty());
  }
  EXPECT_EQ(ApktoolCalls(), ApktoolArguments() + ApktoolArguments() + ApktoolArguments());
}

TEST_F(InstallDecompileTest, DecompileAfterAnInstallAlsoBecomesTheInstallOutput) {
  SetInstallOutput("Success\r\n", "");
  OnInstallButtonClick();
  EXPECT_EQ(InstallLog, "Success\r\n\r\n");

  SetApktoolOutput("I: Decoding AndroidManifest.xml\r\n");
  OnMenuDecompile();
  EXPECT_EQ(InstallLog, "I: Decoding AndroidManifest.xml\r\n\r\n");
  OnDevicePollTimer();
  EXPECT_EQ(MsgBox1()->GetText(), "I: Decoding AndroidManifest.xml\r\n\r\n");
}

// A click on 按钮1 and a pick of 反编译 while another command runs.
void ClickAndPickDuringRun(const Text&) {
  Observe();
  OnInstallButtonClick();
  OnMenuDecompile();
}

TEST_F(InstallDecompileTest, InstallAndDecompileStartNothingWhileACommandRuns) {
  FolderCreate(dir_ + "\\FBY");
  ASSERT_TRUE(WriteTextFile(dir_ + "\\FBY\\old.txt", "being written"));
  InstallLog = "kept\r\n";
  Button1()->SetEnabled(true);
  RunnerReceiver = ClickAndPickDuringRun;

  RunConsoleCommand("\"" + dir_ + "\\adb\\adb.exe\" print");

  EXPECT_TRUE(g_during.busy);
  EXPECT_TRUE(g_boxes.empty());  // not even the confirmation
  EXPECT_TRUE(FileExists(dir_ + "\\FBY\\old.txt"));
  EXPECT_EQ(ApktoolCalls(), "");
  EXPECT_EQ(AdbCalls(), "print\r\n");
  EXPECT_EQ(InstallLog, "kept\r\n");
  EXPECT_TRUE(RunnerReceiver == ClickAndPickDuringRun);
  EXPECT_TRUE(Button1()->Enabled());
  EXPECT_NE(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
}

// The command interpreter replaces %NAME% in its line; neither the program's folder nor the
// package path may change on the way to adb.
TEST_F(InstallDecompileTest, InstallPassesPathsWithVariableNamesUnchanged) {
  ASSERT_TRUE(folder_.Make("tool %TEMP% dir"));
  dir_ = folder_.Path();
  const Text adb = dir_ + "\\adb\\adb.exe";
  FolderCreate(dir_ + "\\adb");
  ASSERT_TRUE(standin::InstallRecorder(adb));
  const TextList packages = {dir_ + "\\pk%PATH%x\\a.apk", "D:\\100%\\a%%b &^!.apk"};
  for (const Text& package : packages) {
    CurrentApk.Path = package;
    OnInstallButtonClick();
  }
  EXPECT_EQ(RecordedStarts(adb),
            (std::vector<TextList>{{"install", packages[0]}, {"install", packages[1]}}));
  EXPECT_TRUE(g_boxes.empty());
}

// apktool.bat hands its arguments on. A % in the package path is left out here: Wine's cmd,
// unlike Windows', expands the text that a batch file's %* gives once more.
TEST_F(InstallDecompileTest, DecompileFromAFolderWithAVariableName) {
  ASSERT_TRUE(folder_.Make("tool %TEMP% dir"));
  dir_ = folder_.Path();
  const Text recorder = dir_ + "\\apk\\apktool_args.exe";
  FolderCreate(dir_ + "\\apk");
  ASSERT_TRUE(standin::InstallRecorder(recorder));
  // The batch's own folder is not named: its %~dp0 would meet the same expansion.
  ASSERT_TRUE(
      WriteTextFile(dir_ + "\\apk\\apktool.bat", "@echo off\r\n\"apk\\apktool_args.exe\" %*\r\n"));
  CurrentApk.Path = "D:\\my &^! \xd6\xd0\xce\xc4.apk";  // "中文"
  FolderCreate(dir_ + "\\FBY");
  OnMenuDecompile();
  // The output folder is named from the current directory, which is the program's folder.
  EXPECT_EQ(RecordedStarts(recorder), (std::vector<TextList>{{"d", "-f", CurrentApk.Path, "FBY"}}));
  EXPECT_FALSE(FileExists(dir_ + "\\FBY"));
  EXPECT_EQ(g_boxes.size(), 2u);
}

}  // namespace
