// The web search through the real shell: a recorder stands in as the browser for https
// addresses in this prefix, and what the shell hands it is what the tool opened.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/globals.h"
#include "app/badging.h"
#include "app/handlers.h"
#include "app/web_search.h"
#include "runtime/files.h"
#include "runtime/gbk.h"
#include "runtime/scoped_win.h"
#include "tests/win/standin_tool.h"
#include "tests/win/support/test_support.h"

namespace {

const wchar_t kHttpsOpen[] = L"https\\shell\\open\\command";

class WebSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir("browser dir");
    browser_ = dir_ + "\\browser.exe";
    ASSERT_TRUE(standin::InstallRecorder(browser_));
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, kHttpsOpen, 0, nullptr, 0,
                              KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, key_.Receive(), nullptr),
              ERROR_SUCCESS);
    wchar_t old[2048] = {};
    DWORD size = sizeof old - sizeof(wchar_t), type = 0;
    had_old_ = RegQueryValueExW(key_, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(old),
                                &size) == ERROR_SUCCESS;
    old_.assign(old);
    SetDefault(L"\"" + WideFromGbk(browser_) + L"\" \"%1\"");
  }
  void TearDown() override {
    if (key_.IsValid()) {
      if (had_old_) {
        SetDefault(old_);
      } else {
        RegDeleteValueW(key_, nullptr);
      }
    }
    ResetAppGlobals();
    FolderDeleteAll(dir_);
  }
  void SetDefault(const std::wstring& value) {
    RegSetValueExW(key_, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  // What the browser has been started with, once it has been started `times` times (or after
  // 10 s).
  Text Opened(size_t times) {
    return ReadTextFileWithLines(standin::ArgumentsFile(browser_), times);
  }

  Text dir_, browser_;
  ScopedRegKey key_;
  bool had_old_ = false;
  std::wstring old_;
};

// One test: the browser registration is shared by all test processes, which may run side by side.
TEST_F(WebSearchTest, OpensTheAddressWithTheWholeLabelEncoded) {
  // Without a label the address alone is opened.
  OnMenuWebSearch();
  EXPECT_EQ(Opened(1), "\"" + Text(WebSearchAddress) + "\"\r\n");
  CurrentApk.Label = "Tom & Jerry #1 \xd1\xdd\xca\xbe";  // "演示"
  OnMenuWebSearch();
  EXPECT_EQ(Opened(2), "\"" + Text(WebSearchAddress) + "\"\r\n\"" + Text(WebSearchAddress) +
                           "Tom%20%26%20Jerry%20%231%20%E6%BC%94%E7%A4%BA\"\r\n");
  // A label as the badging read gives it from aapt's bytes: "?" for what GBK lacks.
  const std::string aapt = "application: label='Bob's 한 🙂 100%' icon='a.png'\r\n";
  CurrentApk.Label = ParseBadging(Bytes(aapt.begin(), aapt.end())).Label;
  OnMenuWebSearch();
  const Text opened = Opened(3);
  const Text third = "\"" + Text(WebSearchAddress) + "Bob%27s%20%3F%20%3F%20100%25\"\r\n";
  ASSERT_GE(opened.size(), third.size());
  EXPECT_EQ(opened.substr(opened.size() - third.size()), third);
}

}  // namespace
