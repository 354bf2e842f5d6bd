#include <windows.h>

#include <gtest/gtest.h>

#include "app/globals.h"
#include "app/handlers.h"
#include "runtime/files.h"
#include "runtime/msgbox.h"
#include "tests/win/standin_tool.h"
#include "tests/win/support/test_support.h"

namespace {

// Notes each call's arguments; adb's reboot prints nothing the tool would read anyway.
const char kAdbBatch[] = "@echo off\r\n>>\"%~dp0calls.txt\" echo %*\r\n";

class RebootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunDir = MakeTempDir("reboot dir");  // a blank in the program's folder
    RecordBoxes();
  }
  void TearDown() override {
    SetMessageBoxObserver(nullptr);
    FolderDeleteAll(RunDir);
  }
  // What the stand-in adb has been called with, once it holds `lines` lines (or after 10 s).
  Text CallsOnceThereAre(size_t lines) {
    return ReadTextFileWithLines(RunDir + "\\adb\\calls.txt", lines);
  }
};

TEST_F(RebootTest, EachItemStartsAdbWithItsRebootCommand) {
  FolderCreate(RunDir + "\\adb");
  ASSERT_TRUE(standin::Install(RunDir + "\\adb\\adb.exe", kAdbBatch));
  OnMenuRebootNormal();
  EXPECT_EQ(CallsOnceThereAre(1), "reboot\r\n");
  OnMenuRebootRecovery();
  EXPECT_EQ(CallsOnceThereAre(2), "reboot\r\nreboot recovery\r\n");
  OnMenuRebootBootloader();
  EXPECT_EQ(CallsOnceThereAre(3), "reboot\r\nreboot recovery\r\nreboot bootloader\r\n");
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(RebootTest, AdbThatLingersDoesNotHoldTheHandler) {
  FolderCreate(RunDir + "\\adb");
  const Text lingering =
      "@echo off\r\n"
      ">>\"%~dp0calls.txt\" echo %*\r\n"
      "\"" +
      TestBinDir() +
      "\\testchild.exe\" sleep 5000\r\n"
      ">>\"%~dp0calls.txt\" echo ended\r\n";
  ASSERT_TRUE(standin::Install(RunDir + "\\adb\\adb.exe", lingering));
  const DWORD start = GetTickCount();
  OnMenuRebootRecovery();
  const DWORD took = GetTickCount() - start;
  EXPECT_LT(took, 1500u);
  EXPECT_EQ(CallsOnceThereAre(1), "reboot recovery\r\n");
  // adb still runs; once it has ended its folder can go.
  EXPECT_EQ(CallsOnceThereAre(2), "reboot recovery\r\nended\r\n");
}

// adb starts without the command interpreter, which would replace %TEMP% in its path.
TEST_F(RebootTest, VariableNameInTheProgramFolderStaysInAdbsPath) {
  FolderDeleteAll(RunDir);
  RunDir = MakeTempDir("reboot %TEMP% dir");
  const Text adb = RunDir + "\\adb\\adb.exe";
  FolderCreate(RunDir + "\\adb");
  ASSERT_TRUE(standin::InstallRecorder(adb));
  OnMenuRebootBootloader();
  EXPECT_EQ(ReadTextFileWithLines(standin::ArgumentsFile(adb), 1), "reboot bootloader\r\n");
}

TEST_F(RebootTest, MissingAdbDoesNothingVisible) {
  OnMenuRebootNormal();
  OnMenuRebootRecovery();
  OnMenuRebootBootloader();
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_FALSE(FileExists(RunDir + "\\adb"));
}

}  // namespace
