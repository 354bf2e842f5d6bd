#include <windows.h>

#include <gtest/gtest.h>

#include "app/globals.h"
#include "app/registration.h"
#include "runtime/files.h"
#include "runtime/gbk.h"
#include "runtime/platform.h"
#include "tests/win/support/test_support.h"

namespace {

// The default value of a key under HKEY_CLASSES_ROOT, as the shell reads it.
std::wstring DefaultValue(const wchar_t* key) {
  wchar_t buf[1024] = {};
  DWORD size = sizeof buf - sizeof(wchar_t), type = 0;
  if (RegGetValueW(HKEY_CLASSES_ROOT, key, nullptr, RRF_RT_REG_SZ, &type, buf, &size) !=
      ERROR_SUCCESS) {
    return L"<missing>";
  }
  return buf;
}

TEST(RegisterApkFileType, WritesTheIconAndTheFourValuesEveryTime) {
  const Text dir = MakeTempDir("reg dir \xd6\xd0\xce\xc4");  // a blank and "中文"
  RunDir = dir;
  for (int start = 0; start < 2; ++start) {  // a second start changes nothing
    RegisterApkFileType();
    Bytes icon;
    ASSERT_TRUE(FileReadAll(dir + "\\icon.ico", &icon));
    EXPECT_EQ(icon.size(), 16958u);
    EXPECT_EQ(DefaultValue(L".apk"), L"apkfile");
    EXPECT_EQ(DefaultValue(L"apkfile"), L"\u5b89\u5353\u7a0b\u5e8f\u5305");  // 安卓程序包
    EXPECT_EQ(DefaultValue(L"apkfile\\DefaultIcon"), WideFromGbk(dir + "\\icon.ico"));
    // Neither the program's path nor %1 is quoted.
    EXPECT_EQ(DefaultValue(L"apkfile\\shell\\open\\command"),
              WideFromGbk(dir + "\\" + ProgramFileName() + " %1"));
  }
  // Started from another folder, the values follow it.
  const Text other = MakeTempDir("reg other");
  RunDir = other;
  RegisterApkFileType();
  EXPECT_EQ(DefaultValue(L"apkfile\\DefaultIcon"), WideFromGbk(other + "\\icon.ico"));
  EXPECT_TRUE(FileExists(dir + "\\icon.ico"));
  FolderDeleteAll(dir);
  FolderDeleteAll(other);
}

}  // namespace
