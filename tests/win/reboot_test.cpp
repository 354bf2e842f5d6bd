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

TEST_F(RebootTest, MissingAdbDoesNothingVisible) {
  OnMenuRebootNormal();
  OnMenuRebootRecovery();
  OnMenuRebootBootloader();
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_FALSE(FileExists(RunDir + "\\adb"));
}

}  // namespace
