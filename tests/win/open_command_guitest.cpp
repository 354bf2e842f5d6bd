// The registered open command, used the way the shell uses it: the real program is started with
// the command line the shell builds from it, and the package it then reads is checked.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "runtime/files.h"
#include "runtime/gbk.h"
#include "tests/win/standin_tool.h"
#include "tests/win/support/gui_support.h"
#include "tests/win/support/test_support.h"

namespace {

// aapt records what it is asked to read and prints nothing; adb lists no device.
const char kAaptBatch[] = "@echo off\r\n>>\"%~dp0calls.txt\" echo %*\r\n";
const char kAdbBatch[] = "@echo off\r\necho List of devices attached \r\n";

TEST(OpenCommand, APackagePathWithBlanksReachesTheToolWhole) {
  // The tool in a folder with a blank, the package in another.
  const Text tool = MakeTempDir("open tool");
  const Text packages = MakeTempDir("my apps");
  const Text package = packages + "\\demo app.apk";
  ASSERT_TRUE(CopyFileTo(ToolDir() + "\\qvapk.exe", tool + "\\qvapk.exe"));
  FolderCreate(tool + "\\apk");
  FolderCreate(tool + "\\adb");
  ASSERT_TRUE(standin::Install(tool + "\\apk\\aapt.exe", kAaptBatch));
  ASSERT_TRUE(standin::Install(tool + "\\adb\\adb.exe", kAdbBatch));
  ASSERT_TRUE(WriteTextFile(package, "not read by the stand-in"));

  // A first start registers the tool's folder.
  const std::wstring commandKey = L"apkfile\\shell\\open\\command";
  std::wstring command;
  {
    StartedProgram first(L"\"" + WideFromGbk(tool + "\\qvapk.exe") + L"\"");
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(WaitFor(
        [&] {
          command = UserClassDefault(commandKey);
          return command.find(WideFromGbk(tool)) != std::wstring::npos;
        },
        30))
        << GbkFromWide(command);
  }

  // The shell puts the package path in place of %1 as it is.
  const size_t at = command.find(L"%1");
  ASSERT_NE(at, std::wstring::npos);
  command.replace(at, 2, WideFromGbk(package));
  Text calls;
  {
    StartedProgram second(command);
    ASSERT_TRUE(second.Started());
    WaitFor(
        [&] {
          calls = ReadTextFile(tool + "\\apk\\calls.txt");
          return !calls.empty();
        },
        30);
  }
  EXPECT_EQ(calls, "dump badging \"" + package + "\"\r\n");
  FolderDeleteAll(tool);
  FolderDeleteAll(packages);
}

}  // namespace
