// Package paths and program folders holding the command interpreter's special characters reach
// aapt, adb and the extractor unchanged, through the real cmd.exe.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/apk_info.h"
#include "app/devices.h"
#include "app/globals.h"
#include "runner/console_runner.h"
#include "runtime/files.h"
#include "runtime/msgbox.h"
#include "runtime/platform.h"
#include "tests/host/zip_fixture.h"
#include "tests/win/recorded_starts.h"
#include "tests/win/standin_tool.h"
#include "tests/win/support/test_support.h"

namespace {

struct PathCase {
  const char* name;
  Text piece;  // put into the program's folder and into the package's folder
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class InterpreterPathsTest : public ::testing::TestWithParam<PathCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Make("tool " + GetParam().piece));
    dir_ = folder_.Path();
    RecordBoxes();
  }
  void TearDown() override { EndAppTest(); }

  ProgramFolder folder_;
  Text dir_;
};

TEST_P(InterpreterPathsTest, AaptAndTheExtractorGetThePathsUnchanged) {
  const Text aapt = dir_ + "\\apk\\aapt.exe";
  ASSERT_TRUE(FolderCreate(dir_ + "\\apk"));
  ASSERT_TRUE(standin::InstallRecorder(aapt));
  ASSERT_TRUE(FolderCreate(dir_ + "\\zip"));
  ASSERT_TRUE(CopyFileTo(ToolDir() + "\\zip\\zip.exe", dir_ + "\\zip\\zip.exe"));
  const Text packageDir = dir_ + "\\pk " + GetParam().piece;
  ASSERT_TRUE(FolderCreate(packageDir));
  Text path = packageDir + "\\a.apk";
  // The recorder prints no badging, so the default icon entry is asked for.
  Bytes package = zipfixture::MakeZip({{"res/drawable-hdpi/icon.png", "PNGDATA"}}).bytes;
  ASSERT_TRUE(FileWriteBlocks(path, {&package}));

  ApkInfo info = ReadApkInfo(path);

  EXPECT_EQ(RecordedStarts(aapt), (std::vector<TextList>{{"dump", "badging", path}}));
  EXPECT_EQ(TextFromBytes(info.IconBytes), "PNGDATA");  // the extractor found both its paths
  EXPECT_EQ(info.Path, path);
  EXPECT_TRUE(g_boxes.empty());
}

TEST_P(InterpreterPathsTest, AdbListsDevicesFromTheProgramFolder) {
  const Text adb = dir_ + "\\adb\\adb.exe";
  ASSERT_TRUE(FolderCreate(dir_ + "\\adb"));
  ASSERT_TRUE(standin::InstallRecorder(adb));

  ListDevices();

  EXPECT_EQ(RecordedStarts(adb), (std::vector<TextList>{{"devices"}}));
  EXPECT_TRUE(FilesMatching(dir_, "list_*.txt").empty());
  EXPECT_TRUE(g_boxes.empty());
}

// "中文" in GBK.
INSTANTIATE_TEST_SUITE_P(
    Table, InterpreterPathsTest,
    ::testing::Values(PathCase{"Temp", "pk%TEMP%x"}, PathCase{"Path", "p%PATH%q"},
                      PathCase{"LonePercent", "100%"}, PathCase{"DoublePercent", "a%%b"},
                      PathCase{"Exclamation", "x!y!z"}, PathCase{"Caret", "x^y"},
                      PathCase{"Ampersand", "a&b"}, PathCase{"Chinese", "\xd6\xd0\xce\xc4"},
                      // 誠 is D5 5C: its second byte before a % is no backslash.
                      PathCase{"GbkSecondByteBackslash", "\xd5\\%TEMP%"}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

}  // namespace
