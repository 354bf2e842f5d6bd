// ExtractApkEntry end to end under Wine, with the project's own zip\zip.exe in a program folder
// made by the test.
#include "apkzip/extract_entry.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "apkzip/zip_reader.h"
#include "runtime/files.h"
#include "runtime/msgbox.h"
#include "runtime/platform.h"
#include "tests/host/zip_fixture.h"
#include "tests/win/support/test_support.h"

namespace {

using zipfixture::Item;
using zipfixture::MakeZip;

// The entry every test asks for; in TypicalPackage it is the second of three records, so its
// central directory index is 1.
const Text kIcon = "res/drawable-hdpi/icon.png";
// The eight PNG signature bytes are given with an explicit length, then 3000 filler bytes, so the
// content is long and easy to tell apart from other entries.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(3000, 'p');

class ExtractApkEntryTest : public ::testing::Test {
 protected:
  // Message boxes shown during a test are collected in g_boxes, and each test that checks g_boxes
  // expects it to stay empty.
  void SetUp() override { RecordBoxes(); }
  void TearDown() override {
    // The observer is detached before the folders go, so a later test starts without a stale
    // observer.
    SetMessageBoxObserver(nullptr);
    for (const Text& d : dirs_) FolderDeleteAll(d);
  }

  // A program folder with the working folder .tmp and, unless told otherwise, zip\zip.exe.
  Text MakeRunDir(const Text& name, bool withExtractor = true) {
    Text dir = MakeTempDir(name);
    dirs_.push_back(dir);
    if (withExtractor) {
      EXPECT_TRUE(FolderCreate(dir + "\\zip"));
      EXPECT_TRUE(CopyFileTo(ToolDir() + "\\zip\\zip.exe", dir + "\\zip\\zip.exe"));
    }
    EXPECT_TRUE(FolderCreate(dir + "\\.tmp"));
    // Points the program folder at this test folder, so ExtractApkEntry looks for zip\zip.exe and
    // .tmp here.
    OverrideProgramDirForTests(dir);
    return dir;
  }

  // The path is returned so that writing a package and naming it fit in one statement.
  static Text WritePackage(const Text& path, const std::vector<Item>& items) {
    Bytes bytes = MakeZip(items).bytes;
    EXPECT_TRUE(FileWriteBlocks(path, {&bytes}));
    return path;
  }

  // Each record sets the data descriptor flag, so the rebuilt one-entry archive must cope with
  // sizes that follow the data.
  static std::vector<Item> TypicalPackage() {
    Item manifest{"AndroidManifest.xml", std::string(500, 'm'), true};
    manifest.descriptor = true;
    Item icon{kIcon, kPng, true};
    icon.descriptor = true;  // as most package builders write it
    Item dex{"classes.dex", std::string(5000, 'd'), true};
    dex.descriptor = true;
    return {manifest, icon, dex};
  }

  std::vector<Text> dirs_;
};

TEST_F(ExtractApkEntryTest, UnpacksTheEntryIntoTheWorkingFolderThroughTheOneEntryArchive) {
  Text run = MakeRunDir("plain");
  Text apk = WritePackage(run + "\\p.apk", TypicalPackage());

  // A result of 0 means the entry was found, written as .tmp.zip and unpacked into .tmp.
  EXPECT_EQ(ExtractApkEntry(apk, kIcon), 0);
  EXPECT_EQ(ReadTextFile(run + "\\.tmp\\res\\drawable-hdpi\\icon.png"), kPng);
  EXPECT_FALSE(FileExists(run + "\\.tmp\\classes.dex"));  // only the one entry
  // .tmp.zip stays behind and holds the one-entry archive.
  ZipReader reader;
  ZipEntryList list;
  ASSERT_TRUE(reader.ReadCentralDirectory(apk, list));
  Bytes expected;
  // list[1] is the icon record, and the leftover .tmp.zip must match the archive rebuilt from it
  // byte for byte.
  ASSERT_TRUE(reader.BuildSingleEntryZip(list[1], expected));
  EXPECT_EQ(ReadTextFile(run + "\\.tmp.zip"), TextFromBytes(expected));
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(ExtractApkEntryTest, NothingFoundGivesMinus2AndRunsNothing) {
  Text run = MakeRunDir("nothing");
  Text apk = WritePackage(run + "\\p.apk", TypicalPackage());
  Text notZip = run + "\\text.apk";
  WriteTextFile(notZip, "This is a text file, no archive, long enough to be searched.");
  Item utf8Name{"res/\xe5\x9b\xbe\xe6\xa0\x87.png", "icon"};
  // Bit 0x0800 marks the stored name as UTF-8, so asking with other bytes for the name must not
  // match.
  utf8Name.extraFlags = 0x0800;
  Text utf8Apk = WritePackage(run + "\\utf8.apk", {utf8Name});
  struct Case {
    const char* what;
    Text apk, name;
  };
  const std::vector<Case> cases = {
      {"no such name", apk, "res/drawable-hdpi/missing.png"},
      {"other case", apk, "Res/drawable-hdpi/icon.png"},
      {"no ZIP archive", notZip, kIcon},
      {"no file", run + "\\missing.apk", kIcon},
      {"empty path", "", kIcon},
      {"GBK name asked, UTF-8 stored", utf8Apk, "res/\xcd\xbc\xb1\xea.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ExtractApkEntry(c.apk, c.name), -2);
    // Each case runs against the same folder, so a .tmp.zip appearing after any case shows that
    // that case wrote one.
    EXPECT_FALSE(FileExists(run + "\\.tmp.zip"));  // nothing written, so nothing was unpacked
  }
  EXPECT_TRUE(g_boxes.empty());
}

// The caller shows the message for -3 (the extraction stays below the application's texts).
TEST_F(ExtractApkEntryTest, MissingExtractorGivesMinus3FirstAndShowsNothing) {
  Text run = MakeRunDir("noextractor", false);
  Text apk = WritePackage(run + "\\p.apk", TypicalPackage());
  // A missing package also gives -3, which shows the extractor is checked before the package is
  // opened.
  for (const Text& path : {apk, run + "\\missing.apk"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(ExtractApkEntry(path, kIcon), -3);
    EXPECT_FALSE(FileExists(run + "\\.tmp.zip"));
  }
  EXPECT_TRUE(g_boxes.empty());
}

// The limit goes by the size the directory announces; the data is not looked at.
TEST_F(ExtractApkEntryTest, EntryAnnouncingMoreThan64MiBIsNeitherWrittenNorUnpacked) {
  Text run = MakeRunDir("toolarge");
  struct Case {
    int64_t announced;
    int result;
  };
  // 64 << 20 is 67108864 bytes, which still passes; one byte more, or 0xFFFFFFFF, gives -4, while
  // the real data is always the small kPng.
  const std::vector<Case> cases = {{64 << 20, 0}, {(64 << 20) + 1, -4}, {0xFFFFFFFF, -4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.announced);
    // This removes the archive left by the previous case, so the FileExists check below reflects
    // only this case.
    FileDelete(run + "\\.tmp.zip");
    Item icon{kIcon, kPng, true};
    // Only the size in the central directory record is changed; the local record and the data are
    // left as they are.
    icon.centralSize = c.announced;
    Text apk = WritePackage(run + "\\p.apk", {icon});
    EXPECT_EQ(ExtractApkEntry(apk, kIcon), c.result);
    EXPECT_EQ(FileExists(run + "\\.tmp.zip"), c.result == 0);
  }
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(ExtractApkEntryTest, TakesTheFirstOfTwoRecordsWithTheName) {
  Text run = MakeRunDir("twice");
  // Two records carry the same name with different contents, so the unpacked text shows which one
  // was taken.
  Text apk = WritePackage(run + "\\p.apk", {{kIcon, "first"}, {kIcon, "second"}});
  EXPECT_EQ(ExtractApkEntry(apk, kIcon), 0);
  // The extractor unpacks the one entry of the rebuilt archive: the first one.
  EXPECT_EQ(ReadTextFile(run + "\\.tmp\\res\\drawable-hdpi\\icon.png"), "first");
}

TEST_F(ExtractApkEntryTest, StoredNameIsComparedUpToItsZeroByte) {
  Text run = MakeRunDir("zerobyte");
  // The stored name continues past a zero byte with junk, and the lookup still matches the shorter
  // asked name.
  Text apk = WritePackage(run + "\\p.apk", {{kIcon + std::string(1, '\0') + "junk", "icon"}});
  EXPECT_EQ(ExtractApkEntry(apk, kIcon), 0);
  EXPECT_TRUE(FileExists(run + "\\.tmp.zip"));
}

TEST_F(ExtractApkEntryTest, WorksInFoldersWithBlanksAndChineseCharacters) {
  // "测试 目录" and "安装 包.apk" in GBK; the entry's own name is Chinese as well (UTF-8 stored).
  Text run = MakeRunDir("\xb2\xe2\xca\xd4 \xc4\xbf\xc2\xbc");
  Text apk = WritePackage(run + "\\\xb0\xb2\xd7\xb0 \xb0\xfc.apk", TypicalPackage());
  EXPECT_EQ(ExtractApkEntry(apk, kIcon), 0);
  EXPECT_EQ(ReadTextFile(run + "\\.tmp\\res\\drawable-hdpi\\icon.png"), kPng);

  Item chinese{"res/\xe5\x9b\xbe\xe6\xa0\x87.png", "chinese", true};
  chinese.extraFlags = 0x0800;
  // The package is overwritten with one record whose name is stored as UTF-8.
  WritePackage(apk, {chinese});
  EXPECT_EQ(ExtractApkEntry(apk, "res/\xe5\x9b\xbe\xe6\xa0\x87.png"), 0);
  // The unpacked file is found under the GBK bytes of the name, so the extractor converts the
  // UTF-8 name before writing it.
  EXPECT_EQ(ReadTextFile(run + "\\.tmp\\res\\\xcd\xbc\xb1\xea.png"), "chinese");
}

TEST_F(ExtractApkEntryTest, ReadOnlyPackageIsRead) {
  Text run = MakeRunDir("readonly");
  Text apk = WritePackage(run + "\\p.apk", TypicalPackage());
  // The package is made read-only, so the read path must not ask for write access to it.
  ASSERT_TRUE(SetFileAttributesA(apk.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(ExtractApkEntry(apk, kIcon), 0);
  EXPECT_EQ(ReadTextFile(run + "\\.tmp\\res\\drawable-hdpi\\icon.png"), kPng);
  // The attribute is cleared again so that TearDown can delete the folder.
  SetFileAttributesA(apk.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The extractor itself: a name that leaves the folder is refused, the rest is unpacked.
TEST_F(ExtractApkEntryTest, ExtractorRefusesTraversalNamesAndUnpacksTheRest) {
  Text run = MakeRunDir("traversal");
  // Each of the three bad names escapes in a different way: a backslash parent step, a slash
  // parent step, and a drive-absolute path; only ok/good.txt stays inside.
  Bytes bytes = MakeZip({{"..\\evil.txt", "bad"},
                         {"../evil2.txt", "bad"},
                         {"C:/evil3.txt", "bad"},
                         {"ok/good.txt", "good", true}})
                    .bytes;
  ASSERT_TRUE(FileWriteBlocks(run + "\\in.zip", {&bytes}));
  Text out = run + "\\out";
  // The extractor is run directly with the archive and the target folder, without going through
  // ExtractApkEntry.
  StartProgramHidden(run + "\\zip\\zip.exe", "zip.exe \"" + run + "\\in.zip\" \"" + out + "\"",
                     true);
  EXPECT_EQ(ReadTextFile(out + "\\ok\\good.txt"), "good");
  EXPECT_FALSE(FileExists(run + "\\evil.txt"));
  EXPECT_FALSE(FileExists(run + "\\evil2.txt"));
  // A drive-absolute name must not land at the root of C:, besides staying out of the test folder.
  EXPECT_FALSE(FileExists("C:\\evil3.txt"));
}

}  // namespace
