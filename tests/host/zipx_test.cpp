// The extractor run as a program on the host (zipx, the code of zip\zip.exe).
#include <gtest/gtest.h>

#ifdef QVAPK_ZIPX_PATH

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/zip_fixture.h"

namespace {

namespace fs = std::filesystem;
using zipfixture::Item;
using zipfixture::MakeZip;

class ZipxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("qvapk_zipx_" + std::string(info->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs the extractor on an archive of these items into dir_/out; gives its exit code.
  int Run(const std::vector<Item>& items) {
    const Bytes bytes = MakeZip(items).bytes;
    std::ofstream(dir_ / "in.zip", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return RunOn(dir_ / "in.zip");
  }
  int RunOn(const fs::path& archive) {
    const std::string cmd = std::string("'") + QVAPK_ZIPX_PATH + "' '" + archive.string() + "' '" +
                            (dir_ / "out").string() + "' 2>'" + (dir_ / "err.txt").string() + "'";
    const int status = std::system(cmd.c_str());
    std::ifstream err(dir_ / "err.txt");
    std::stringstream ss;
    ss << err.rdbuf();
    stderr_ = ss.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Content(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  fs::path dir_;
  std::string stderr_;
};

TEST_F(ZipxTest, UnpacksStoredAndDeflatedEntriesUnderTheirPaths) {
  const std::string big(200000, 'z');
  ASSERT_EQ(Run({{"res/drawable-hdpi/icon.png", "\x89PNG stored"},
                 {"res/values/strings.xml", big, true},
                 {"assets/", ""},
                 {"./AndroidManifest.xml", "<manifest/>", true}}),
            0)
      << stderr_;
  const fs::path out = dir_ / "out";
  EXPECT_EQ(Content(out / "res/drawable-hdpi/icon.png"), "\x89PNG stored");
  EXPECT_EQ(Content(out / "res/values/strings.xml"), big);
  EXPECT_TRUE(fs::is_directory(out / "assets"));
  EXPECT_EQ(Content(out / "AndroidManifest.xml"), "<manifest/>");
  EXPECT_TRUE(stderr_.empty()) << stderr_;
}

TEST_F(ZipxTest, RefusesNamesLeavingTheFolderAndUnpacksTheRest) {
  const std::vector<std::string> evil = {"../evil1.txt",
                                         "/tmp/qvapk-zipx-evil2.txt",
                                         "a/../../evil3.txt",
                                         "C:/evil4.txt",
                                         "a\\..\\..\\evil5.txt",
                                         "..\\evil6.txt",
                                         "a/.. /evil7.txt",
                                         "icon.png:stream",
                                         "res/COM1",
                                         "con/evil8.txt",
                                         "res/Aux.png"};
  std::vector<Item> items = {{"first.txt", "1"}};
  for (const std::string& name : evil) items.push_back({name, "bad"});
  items.push_back({"last/ok.txt", "2", true});
  EXPECT_NE(Run(items), 0);
  EXPECT_EQ(Content(dir_ / "out/first.txt"), "1");
  EXPECT_EQ(Content(dir_ / "out/last/ok.txt"), "2");
  for (const std::string& name : evil) {
    SCOPED_TRACE(name);
    EXPECT_NE(stderr_.find(name + ": refused"), std::string::npos) << stderr_;
  }
  EXPECT_FALSE(fs::exists("/tmp/qvapk-zipx-evil2.txt"));
  for (const char* name : {"evil1.txt", "evil3.txt", "evil5.txt", "evil6.txt"}) {
    EXPECT_FALSE(fs::exists(dir_ / name)) << name;
    EXPECT_FALSE(fs::exists(dir_.parent_path() / name)) << name;
  }
  // Nothing but the two good files was made.
  size_t count = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir_ / "out")) count += e.is_regular_file();
  EXPECT_EQ(count, 2u);
}

TEST_F(ZipxTest, ReportsAndSkipsWhatItCannotUnpack) {
  Item bzip2{"b.bin", "not really bzip2"};
  bzip2.method = 12;
  Item encrypted{"e.bin", "secret"};
  encrypted.extraFlags = 0x0001;
  std::vector<Item> items = {bzip2,
                             encrypted,
                             {"ok.txt", "fine", true},
                             {"d.txt", std::string(5000, 'd'), true},
                             {"bomb.txt", std::string(300000, 'b'), true}};
  zipfixture::Zip z = MakeZip(items);
  // Deflated data whose CRC-32 does not match: no half-good file is left behind.
  zipfixture::Set32(z.bytes, z.headerOffsets[3] + 16, 0x12345678);
  // Deflated data that unpacks to more than the entry announces is not written out whole.
  zipfixture::Set32(z.bytes, z.headerOffsets[4] + 24, 100);
  std::ofstream(dir_ / "in.zip", std::ios::binary)
      .write(reinterpret_cast<const char*>(z.bytes.data()),
             static_cast<std::streamsize>(z.bytes.size()));
  EXPECT_EQ(RunOn(dir_ / "in.zip"), 1);
  EXPECT_EQ(Content(dir_ / "out/ok.txt"), "fine");
  EXPECT_FALSE(fs::exists(dir_ / "out/b.bin"));
  EXPECT_FALSE(fs::exists(dir_ / "out/e.bin"));
  EXPECT_FALSE(fs::exists(dir_ / "out/d.txt"));
  EXPECT_NE(stderr_.find("b.bin: skipped: compression method 12"), std::string::npos) << stderr_;
  EXPECT_NE(stderr_.find("e.bin: skipped: encrypted"), std::string::npos) << stderr_;
  EXPECT_NE(stderr_.find("d.txt: data does not match"), std::string::npos) << stderr_;
  EXPECT_FALSE(fs::exists(dir_ / "out/bomb.txt"));
  EXPECT_NE(stderr_.find("bomb.txt: data does not match"), std::string::npos) << stderr_;
}

TEST_F(ZipxTest, NamesAreCodePage936UnlessFlaggedUtf8) {
  // "图标" in GBK and in UTF-8; "乗" in GBK ends in the byte of a backslash, which must not split
  // the name.
  Item gbk{"\xcd\xbc\xb1\xea/\x81\x5c.png", "gbk"};
  Item utf8{"\xe5\x9b\xbe\xe6\xa0\x87/utf8.png", "utf8"};
  utf8.extraFlags = 0x0800;
  ASSERT_EQ(Run({gbk, utf8}), 0) << stderr_;
  EXPECT_EQ(Content(dir_ / "out" / "\xe5\x9b\xbe\xe6\xa0\x87" / "\xe4\xb9\x97.png"), "gbk");
  EXPECT_EQ(Content(dir_ / "out" / "\xe5\x9b\xbe\xe6\xa0\x87" / "utf8.png"), "utf8");
}

TEST_F(ZipxTest, ArchiveThatCannotBeReadGivesExitCode2) {
  std::ofstream(dir_ / "not.zip") << "this is no archive at all, just some text";
  EXPECT_EQ(RunOn(dir_ / "not.zip"), 2);
  EXPECT_EQ(RunOn(dir_ / "missing.zip"), 2);
  EXPECT_FALSE(stderr_.empty());
}

}  // namespace

#endif  // QVAPK_ZIPX_PATH

// The extractor's own command-line splitter, built on every platform.
#include "tools/zipx/command_line.h"

namespace {

TEST(ZipxCommandLine, SplitsAsTheCallerQuotes) {
  using Words = std::vector<std::string>;
  struct Case {
    const char* line;
    Words words;
  };
  const std::vector<Case> cases = {
      // As the tool calls it: the program unquoted, both paths quoted, blanks inside them.
      {"C:\\QV\\zip\\zip.exe \"C:\\QV APK\\.tmp.zip\" \"C:\\QV APK\\.tmp\"",
       {"C:\\QV\\zip\\zip.exe", "C:\\QV APK\\.tmp.zip", "C:\\QV APK\\.tmp"}},
      {"\"C:\\Q V\\zip.exe\" \"a b.zip\" \"out dir\"", {"C:\\Q V\\zip.exe", "a b.zip", "out dir"}},
      // Unquoted words, several blanks and tabs between them, blanks at the ends.
      {"  zip.exe\tin.zip   out  ", {"zip.exe", "in.zip", "out"}},
      // A backslash before a closing quote is part of the path; quotes join stretches.
      {"zip \"C:\\out\\\" x", {"zip", "C:\\out\\", "x"}},
      {"zip \"C:\\a\"\"b\" c\"d e\"", {"zip", "C:\\ab", "cd e"}},
      // An empty quoted word still counts; an unclosed quote runs to the end.
      {"zip \"\" out", {"zip", "", "out"}},
      {"zip \"in.zip out", {"zip", "in.zip out"}},
      {"", {}},
      // GBK or UTF-8 bytes are not separators.
      {"zip \"\xe6\xb5\x8b \xe8\xaf\x95.zip\" o", {"zip", "\xe6\xb5\x8b \xe8\xaf\x95.zip", "o"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandLineWords(c.line), c.words) << c.line;
  }
  // The Windows build splits the UTF-16 command line.
  EXPECT_EQ(CommandLineWords(L"zip \"\u6d4b \u8bd5.zip\" o"),
            (std::vector<std::wstring>{L"zip", L"\u6d4b \u8bd5.zip", L"o"}));
}

}  // namespace
