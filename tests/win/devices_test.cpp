#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/devices.h"
#include "app/globals.h"
#include "app/texts.h"
#include "runtime/files.h"
#include "runtime/msgbox.h"
#include "tests/win/process_list.h"
#include "tests/win/standin_tool.h"
#include "tests/win/support/test_support.h"

namespace {

// Stays -1 unless the nested ListDevices ran; the test then expects 0 serials from it.
int g_nested_serials = -1;

// A device poll that fires while the box is open.
void RecordBoxAndPollAgain(const Text& text, const Text& caption) {
  RecordBox(text, caption);
  // Only the first recorded box starts the nested call, so a second box from that call would not
  // recurse again and would raise the count to 2.
  if (g_boxes.size() == 1) g_nested_serials = static_cast<int>(ListDevices().Serials.size());
}

// Prints devices.txt, with adb's daemon messages on standard error; records its arguments and
// the list files that exist in the program's folder while it runs.
const char kAdbBatch[] =
    "@echo off\r\n"
    ">>\"%~dp0calls.txt\" echo %*\r\n"
    "dir /b \"%~dp0..\\list_*.txt\" >>\"%~dp0seen.txt\" 2>nul\r\n"
    "1>&2 echo * daemon not running; starting now at tcp:5037\r\n"
    "1>&2 echo * daemon started successfully\r\n"
    "type \"%~dp0devices.txt\"\r\n";

// The unauthorized entry must be skipped, leaving AB12 and EF56.
const Text kTwoReadyOneUnauthorized =
    "List of devices attached\r\nAB12\tdevice\r\nCD34\tunauthorized\r\nEF56\tdevice\r\n\r\n";

// True for "list_<n>.txt" with n from 0 to 1000 written without leading zeros.
bool IsListFileName(const Text& name) {
  // Ten characters is the shortest accepted name, such as "list_7.txt": five for the prefix, one
  // digit and four for ".txt".
  if (name.size() < 10 || name.compare(0, 5, "list_") != 0 ||
      name.compare(name.size() - 4, 4, ".txt") != 0) {
    return false;
  }
  // The digits lie between the prefix and ".txt", so there are size minus 9 of them: "list_42.txt"
  // (11 characters) gives "42".
  Text digits = name.substr(5, name.size() - 9);
  // At most four digits keeps stoi in range, and "list_05.txt" is rejected for its leading zero.
  if (digits.empty() || digits.size() > 4 || (digits.size() > 1 && digits[0] == '0')) return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  // "list_1001.txt" passes the digit checks but fails here.
  return std::stoi(digits) <= 1000;
}

class ListDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override { UseDir("devices"); }

  // A test may call this again to switch folders, as the Chinese-folder test does; boxes are
  // recorded afresh each time.
  void UseDir(const Text& name) {
    ASSERT_TRUE(folder_.Make(name));
    dir_ = folder_.Path();
    RecordBoxes();
  }

  // Removes whatever observer a test installed, such as RecordBoxAndPollAgain.
  void TearDown() override { SetMessageBoxObserver(nullptr); }

  void InstallAdb(const Text& list) {
    FolderCreate(dir_ + "\\adb");
    ASSERT_TRUE(standin::Install(dir_ + "\\adb\\adb.exe", kAdbBatch));
    ASSERT_TRUE(WriteTextFile(dir_ + "\\adb\\devices.txt", list));
  }
  Text AdbCalls() { return ReadTextFile(dir_ + "\\adb\\calls.txt"); }

  // The names of the list files in the program's folder.
  TextList ListFiles() { return FilesMatching(dir_, "list_*"); }

  ProgramFolder folder_;
  Text dir_;
};

TEST_F(ListDevicesTest, ListsReadyDevicesAndDeletesEachListFile) {
  InstallAdb(kTwoReadyOneUnauthorized);
  // Checking after each call shows that no call leaves its list file for the next.
  for (int call = 0; call < 3; ++call) {
    DeviceInfo info = ListDevices();
    EXPECT_EQ(info.Serials, (TextList{"AB12", "EF56"}));
    EXPECT_TRUE(ListFiles().empty()) << "after call " << call;
  }
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(AdbCalls(), "devices\r\ndevices\r\ndevices\r\n");
  // While adb ran, its standard output went into one list file in the program's folder.
  Text seen = ReadTextFile(dir_ + "\\adb\\seen.txt");
  int files = 0;
  // Splits seen.txt on CR LF; each line is a name that dir printed during one run, so three calls
  // should give exactly three valid names.
  for (size_t begin = 0; begin < seen.size();) {
    size_t end = seen.find("\r\n", begin);
    if (end == Text::npos) end = seen.size();
    EXPECT_TRUE(IsListFileName(seen.substr(begin, end - begin))) << seen;
    ++files;
    begin = end + 2;
  }
  EXPECT_EQ(files, 3);
}

TEST_F(ListDevicesTest, AdbPrintingNothingGivesNoDevice) {
  InstallAdb("");
  EXPECT_TRUE(ListDevices().Serials.empty());
  InstallAdb("List of devices attached\n\n");
  EXPECT_TRUE(ListDevices().Serials.empty());
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_TRUE(ListFiles().empty());
}

// The listing types devices.txt and then hangs; it must be stopped after 10 to 20 seconds, and its
// printed devices must be dropped.
TEST_F(ListDevicesTest, ListingThatHangsIsCutOffAndCountsAsEmptyThoughItPrintedDevices) {
  FolderCreate(dir_ + "\\adb");
  ASSERT_TRUE(standin::Install(dir_ + "\\adb\\adb.exe",
                               "@echo off\r\n"
                               "type \"%~dp0devices.txt\"\r\n"
                               "\"%~dp0adb hang.exe\" sleep 600000\r\n"));
  ASSERT_TRUE(WriteTextFile(dir_ + "\\adb\\devices.txt", kTwoReadyOneUnauthorized));
  ASSERT_TRUE(CopyFileTo(TestBinDir() + "\\testchild.exe", dir_ + "\\adb\\adb hang.exe"));
  const DWORD start = GetTickCount();
  EXPECT_TRUE(ListDevices().Serials.empty());
  const DWORD elapsed = GetTickCount() - start;
  EXPECT_GE(elapsed, 10000u);
  EXPECT_LT(elapsed, 20000u);
  EXPECT_TRUE(ListFiles().empty());
  EXPECT_TRUE(g_boxes.empty());
  // Stopping the listing must also end the hanging child within 3 seconds.
  EXPECT_TRUE(WaitFor([] { return ProcessesNamed(L"adb hang.exe") == 0; }, 3));
}

TEST_F(ListDevicesTest, MissingAdbShowsOneBoxAndCreatesNoListFile) {
  // Clearing g_boxes before each call shows that every call opens its own box.
  for (int call = 0; call < 2; ++call) {
    g_boxes.clear();
    DeviceInfo info = ListDevices();
    EXPECT_TRUE(info.Serials.empty());
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].first, kAdbMissing);
    EXPECT_EQ(g_boxes[0].first,
              "\xbb\xf1\xc8\xa1\xc9\xe8\xb1\xb8\xc1\xd0\xb1\xed\xca\xa7\xb0\xdc\xa3\xac\xd5\xd2"
              "\xb2\xbb\xb5\xbd \\adb\\adb.exe");
    EXPECT_EQ(g_boxes[0].second, kCaptionInfo);
  }
  EXPECT_TRUE(ListFiles().empty());
}

TEST_F(ListDevicesTest, PollWhileTheMissingAdbBoxIsOpenOpensNoSecondBox) {
  SetMessageBoxObserver(RecordBoxAndPollAgain);
  g_nested_serials = -1;
  EXPECT_TRUE(ListDevices().Serials.empty());
  EXPECT_EQ(g_boxes.size(), 1u);
  // While the box was open, the nested call returned no serials and opened no second box.
  EXPECT_EQ(g_nested_serials, 0);
  // Once it is closed, the next call shows it again.
  SetMessageBoxObserver(RecordBox);
  ListDevices();
  EXPECT_EQ(g_boxes.size(), 2u);
}

TEST_F(ListDevicesTest, ToolFolderWithBlanksAndChineseWorks) {
  UseDir("QV APK \xb9\xa4\xbe\xdf");  // 工具
  InstallAdb(kTwoReadyOneUnauthorized);
  EXPECT_EQ(ListDevices().Serials, (TextList{"AB12", "EF56"}));
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_TRUE(ListFiles().empty());
}

}  // namespace
