// The real program with stand-in tools where a path holds characters that GBK lacks (Korean
// ones here): a package in such a folder, and the tool itself in one, started from a folder of
// its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/files.h"
#include "runtime/gbk.h"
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
// adb lists one device.
const char kAdbBatch[] =
    "@echo off\r\necho List of devices attached\r\necho AB12\tdevice\r\necho.\r\n";

const wchar_t kKoreanTool[] = L"\xb3c4\xad6c";                // 도구
const wchar_t kKoreanPackages[] = L"\xd55c\xad6d\xc5b4";      // 한국어
const wchar_t kKoreanPackage[] = L"\xb370\xbaa8 \xc571.apk";  // 데모 앱.apk

// Of "\"program\" \"%1\"", the program.
std::wstring QuotedProgramOf(const std::wstring& command) {
  if (command.empty() || command[0] != L'"') return std::wstring();
  size_t end = command.find(L'"', 1);
  return end == std::wstring::npos ? std::wstring() : command.substr(1, end - 1);
}

bool ExistsWide(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class KoreanPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = MakeTempDir("korean");
    start_ = base_ + "\\start";
    ASSERT_TRUE(FolderCreate(start_));
    wchar_t cwd[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, cwd);
    saved_cwd_ = cwd;
  }

  void TearDown() override {
    SetCurrentDirectoryW(saved_cwd_.c_str());
    FolderDeleteAll(base_);
  }

  // A tool folder below base_ (named in UTF-16), with the program and the stand-in tools. The
  // stand-ins are put there by the folder's short path, which GBK holds under Wine.
  std::wstring MakeTool(const std::wstring& name) {
    const std::wstring tool = WideFromGbk(base_) + L"\\" + name;
    CreateDirectoryW(tool.c_str(), nullptr);
    const Text dir = GbkFromWide(ShortPathOf(tool));
    EXPECT_FALSE(dir.empty());
    EXPECT_TRUE(CopyFileTo(ToolDir() + "\\qvapk.exe", dir + "\\qvapk.exe"));
    FolderCreate(dir + "\\apk");
    FolderCreate(dir + "\\adb");
    EXPECT_TRUE(standin::Install(dir + "\\apk\\aapt.exe", kAaptBatch));
    EXPECT_TRUE(standin::Install(dir + "\\adb\\adb.exe", kAdbBatch));
    tool_ = dir;
    return tool;
  }

  // Starts the program in the tool folder on the package, from the start folder.
  std::unique_ptr<StartedProgram> Start(const std::wstring& tool, const std::wstring& package) {
    EXPECT_TRUE(SetCurrentDirectoryW(WideFromGbk(start_).c_str()));
    auto run =
        std::make_unique<StartedProgram>(L"\"" + tool + L"\\qvapk.exe\" \"" + package + L"\"");
    SetCurrentDirectoryW(saved_cwd_.c_str());
    EXPECT_TRUE(run->Started());
    return run;
  }

  Text AaptCalls() { return ReadTextFile(tool_ + "\\apk\\calls.txt"); }

  Text base_, start_, tool_;
  std::wstring saved_cwd_;
};

TEST_F(KoreanPathsTest, APackageInAKoreanFolderIsReadByItsShortPath) {
  const std::wstring tool = MakeTool(L"tool");
  const std::wstring folder = WideFromGbk(base_) + L"\\" + kKoreanPackages;
  const std::wstring package = folder + L"\\" + kKoreanPackage;
  CreateDirectoryW(folder.c_str(), nullptr);
  ASSERT_TRUE(CopyFileW(WideFromGbk(ToolDir() + "\\qvapk.exe").c_str(), package.c_str(), FALSE));
  const Text shortPackage = GbkFromWide(ShortPathOf(package));
  ASSERT_FALSE(shortPackage.empty());

  auto run = Start(tool, package);
  ProgramWindows w = WaitForPackageOrBox(run->Pid(), 30);
  ASSERT_EQ(w.dialog, nullptr) << DialogText(w.dialog);
  ASSERT_TRUE(w.main && InstallButtonShown(w.main)) << "the package was not opened";
  EXPECT_EQ(AaptCalls(), "dump badging \"" + shortPackage + "\"\r\n");
}

TEST_F(KoreanPathsTest, AToolInAKoreanFolderWorksAndRegistersAProgramThatExists) {
  const std::wstring tool = MakeTool(kKoreanTool);
  const Text package = base_ + "\\demo.apk";
  ASSERT_TRUE(WriteTextFile(package, "read by the stand-in only"));

  auto run = Start(tool, WideFromGbk(package));
  ProgramWindows w = WaitForPackageOrBox(run->Pid(), 30);
  ASSERT_EQ(w.dialog, nullptr) << DialogText(w.dialog);
  ASSERT_TRUE(w.main && InstallButtonShown(w.main)) << "the package was not opened";
  EXPECT_EQ(AaptCalls(), "dump badging \"" + package + "\"\r\n");
  // Time for the label timer and the first device poll: the device makes the button clickable.
  Sleep(2500);
  w = WindowsOf(run->Pid());
  EXPECT_EQ(w.dialog, nullptr) << DialogText(w.dialog);
  const HWND button = FindWindowExW(w.main, nullptr, L"Button", nullptr);
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(IsWindowEnabled(button));

  // Its working files are in its own folder, none in the folder it was started from.
  EXPECT_TRUE(FileExists(tool_ + "\\.tmp"));
  EXPECT_TRUE(FileExists(tool_ + "\\icon.ico"));
  EXPECT_EQ(FilesMatching(start_, "*"), (TextList{".", ".."}));

  // The open command names the program by a path that exists; other test processes may register
  // their own folder meanwhile, so the command is awaited.
  std::wstring command;
  EXPECT_TRUE(WaitFor(
      [&] {
        command = UserClassDefault(L"apkfile\\shell\\open\\command");
        return command == L"\"" + WideFromGbk(tool_) + L"\\qvapk.exe\" \"%1\"";
      },
      10))
      << GbkFromWide(command);
  EXPECT_TRUE(ExistsWide(QuotedProgramOf(command))) << GbkFromWide(command);
}

}  // namespace
