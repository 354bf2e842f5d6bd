#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "app/globals.h"
#include "app/registration.h"
#include "runtime/files.h"
#include "runtime/gbk.h"
#include "runtime/platform.h"
#include "runtime/scoped_win.h"
#include "tests/win/support/test_support.h"

namespace {

struct IconTraits {
  static HICON None() { return nullptr; }
  static bool IsValid(HICON h) { return h != nullptr; }
  static bool Close(HICON h) { return DestroyIcon(h) != 0; }
};
using ScopedIcon = ScopedWinHandle<HICON, IconTraits>;

uint32_t Le(const Bytes& b, size_t at, int size) {
  uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}

// One 64 by 64 image of 32 bits per pixel, stored as a bitmap with its AND mask.
void ExpectDocumentIcon(const Bytes& icon) {
  ASSERT_EQ(icon.size(), 16958u);
  EXPECT_EQ(Le(icon, 0, 2), 0u);    // reserved
  EXPECT_EQ(Le(icon, 2, 2), 1u);    // an icon
  EXPECT_EQ(Le(icon, 4, 2), 1u);    // one image
  EXPECT_EQ(icon[6], 64);           // width
  EXPECT_EQ(icon[7], 64);           // height
  EXPECT_EQ(Le(icon, 12, 2), 32u);  // bits per pixel
  EXPECT_EQ(Le(icon, 14, 4), 16936u);
  EXPECT_EQ(Le(icon, 18, 4), 22u);
  EXPECT_EQ(Le(icon, 22, 4), 40u);  // BITMAPINFOHEADER
  EXPECT_EQ(Le(icon, 26, 4), 64u);
  EXPECT_EQ(Le(icon, 30, 4), 128u);  // colour and mask together
  EXPECT_EQ(Le(icon, 36, 2), 32u);
  ScopedIcon h(CreateIconFromResourceEx(const_cast<BYTE*>(icon.data() + 22), 16936, TRUE,
                                        0x00030000, 64, 64, 0));
  EXPECT_TRUE(h.IsValid());
}

// One test: the registry is shared by all test processes, which may run side by side.
TEST(RegisterApkFileType, WritesTheIconAndTheFourValuesForTheUserEveryTime) {
  const Text dir = MakeTempDir("reg dir \xd6\xd0\xce\xc4");  // a blank and "中文"
  RunDir = dir;
  for (int start = 0; start < 2; ++start) {  // a second start changes nothing
    RegisterApkFileType();
    Bytes icon;
    ASSERT_TRUE(FileReadAll(dir + "\\icon.ico", &icon));
    ExpectDocumentIcon(icon);
    EXPECT_EQ(UserClassDefault(L".apk"), L"apkfile");
    EXPECT_EQ(UserClassDefault(L"apkfile"), L"\u5b89\u5353\u7a0b\u5e8f\u5305");  // 安卓程序包
    EXPECT_EQ(UserClassDefault(L"apkfile\\DefaultIcon"), WideFromGbk(dir + "\\icon.ico"));
    // Both the program's path and the package path are quoted.
    EXPECT_EQ(UserClassDefault(L"apkfile\\shell\\open\\command"),
              L"\"" + WideFromGbk(dir + "\\" + ProgramFileName()) + L"\" \"%1\"");
  }
  // Started from another folder, the values follow it; the old icon file stays.
  const Text other = MakeTempDir("reg other");
  RunDir = other;
  RegisterApkFileType();
  EXPECT_EQ(UserClassDefault(L"apkfile\\DefaultIcon"), WideFromGbk(other + "\\icon.ico"));
  EXPECT_EQ(UserClassDefault(L"apkfile\\shell\\open\\command"),
            L"\"" + WideFromGbk(other + "\\" + ProgramFileName()) + L"\" \"%1\"");
  EXPECT_TRUE(FileExists(other + "\\icon.ico"));
  EXPECT_TRUE(FileExists(dir + "\\icon.ico"));

  // A folder where the icon cannot be written still gets the values.
  const Text missing = MakeTempDir("reg missing");
  FolderDeleteAll(missing);
  RunDir = missing;
  RegisterApkFileType();
  EXPECT_FALSE(FileExists(missing + "\\icon.ico"));
  EXPECT_EQ(UserClassDefault(L"apkfile\\DefaultIcon"), WideFromGbk(missing + "\\icon.ico"));
  FolderDeleteAll(dir);
  FolderDeleteAll(other);
}

}  // namespace
