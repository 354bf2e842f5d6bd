/*
 * Tests ReadApkInfo against a throwaway program folder. Each test installs batch scripts as
 * apk\aapt.exe and zip\zip.exe, or copies the real extractor, then writes a package and calls the
 * read. It then checks the returned ApkInfo, the boxes gathered in g_boxes, ApkLoaded,
 * RunnerReceiver, and the argument lines the scripts appended to calls.txt. UseDir has to run
 * before any Install or package helper, since they all write below dir_. The read is expected to
 * work through dir_\.tmp.zip and dir_\.tmp and to leave no dir_\.tmp.txt behind.
 */
#include <windows.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/apk_info.h"
#include "app/globals.h"
#include "app/texts.h"
#include "runner/console_runner.h"
#include "runtime/files.h"
#include "runtime/gbk.h"
#include "runtime/msgbox.h"
#include "tests/host/zip_fixture.h"
#include "tests/win/standin_tool.h"
#include "tests/win/support/test_support.h"

namespace {

// A receiver that is neither null nor SilentOutputReceiver, so a test can tell whether the read
// replaced RunnerReceiver or left it alone.
void OtherReceiver(const Text&) {}

// The same name that kBadging's icon attribute gives, so the aapt-reported name and the default
// name point to one entry.
const Text kIconEntry = "res/drawable-hdpi/icon.png";
const Text kGbkDemo = "\xd1\xdd\xca\xbe\xb3\xcc\xd0\xf2";  // 演示程序

// A ZIP archive holding one stored entry.
Bytes StoredZip(const Text& name, const Bytes& data) {
  // Builds the archive little-endian in three parts: a local header with the data, a central
  // directory entry, and an end record.
  Bytes z;
  auto u16 = [&z](uint32_t v) {
    z.push_back(static_cast<unsigned char>(v));
    z.push_back(static_cast<unsigned char>(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  // Method 0 (stored) keeps the data as it is, so the compressed and uncompressed sizes written
  // below are both the data's size.
  const uint32_t crc = crc32(0, data.data(), static_cast<uInt>(data.size()));
  const uint32_t size = static_cast<uint32_t>(data.size());
  u32(0x04034b50);
  // Version needed 20, general flags 0, method 0, and time and date 0.
  u16(20), u16(0), u16(0), u16(0), u16(0);
  u32(crc), u32(size), u32(size);
  u16(static_cast<uint32_t>(name.size())), u16(0);
  z.insert(z.end(), name.begin(), name.end());
  z.insert(z.end(), data.begin(), data.end());
  // The central directory starts right after the data. With kIconEntry (26 bytes) and "PNGDATA" (7
  // bytes) that is 30 + 26 + 7 = 63.
  const uint32_t directory = static_cast<uint32_t>(z.size());
  u32(0x02014b50);
  u16(20), u16(20), u16(0), u16(0), u16(0), u16(0);
  u32(crc), u32(size), u32(size);
  // Name length, then extra, comment, disk and internal attribute fields, all zero.
  u16(static_cast<uint32_t>(name.size())), u16(0), u16(0), u16(0), u16(0);
  // External attributes, and local header offset 0, because the only entry opens the archive.
  u32(0), u32(0);
  z.insert(z.end(), name.begin(), name.end());
  // A 46-byte fixed part plus the name, for example 46 + 26 = 72.
  const uint32_t directorySize = static_cast<uint32_t>(z.size()) - directory;
  u32(0x06054b50);
  // This is disk 0 and the directory starts on disk 0; the entry count is one on this disk and one
  // in total.
  u16(0), u16(0), u16(1), u16(1);
  u32(directorySize), u32(directory);
  u16(0);
  return z;
}

// aapt as it prints a package with Chinese, English and Korean labels (UTF-8).
const Text kBadging =
    "package: name='com.example.demo' versionCode='1' versionName='1.0'\r\n"
    "application-label:'\xe6\xbc\x94\xe7\xa4\xba\xe7\xa8\x8b\xe5\xba\x8f'\r\n"
    "application-label-en:'Demo'\r\n"
    "application-label-ko:'\xeb\x8d\xb0\xeb\xaa\xa8'\r\n"
    "application: label='\xe6\xbc\x94\xe7\xa4\xba\xe7\xa8\x8b\xe5\xba\x8f' "
    "icon='res/drawable-hdpi/icon.png'\r\n"
    "launchable-activity: name='com.example.demo.Main'  label='' icon=''\r\n";

// Prints badging.txt as it is and records its arguments (the echo mangles characters outside
// the console code page, so whether the package path arrived is noted apart); says something on
// standard error too, which goes to the runner's receiver.
const char kAaptBatch[] =
    "@echo off\r\n"
    ">>\"%~dp0calls.txt\" echo %*\r\n"
    "if exist %3 >>\"%~dp0found.txt\" echo found\r\n"
    "type \"%~dp0badging.txt\"\r\n"
    "1>&2 echo W/aapt: a warning\r\n";

// Unpacks by copying payload.bin to the icon's place below the folder it is given second.
const char kZipBatch[] =
    "@echo off\r\n"
    ">>\"%~dp0calls.txt\" echo %*\r\n"
    "mkdir \"%~2\\res\\drawable-hdpi\"\r\n"
    "copy /b \"%~dp0payload.bin\" \"%~2\\res\\drawable-hdpi\\icon.png\" >nul\r\n";

class ReadApkInfoTest : public ::testing::Test {
 protected:
  void SetUp() override { UseDir("apk-info"); }

  // Makes dir the program's folder: RunDir, the runtime's program directory and the current
  // directory, as at the tool's start.
  void UseDir(const Text& name) {
    ASSERT_TRUE(folder_.Make(name));
    dir_ = folder_.Path();
    // From here on, shown boxes are checked through g_boxes.
    RecordBoxes();
    // The read looks for aapt below apk and the extractor below zip.
    FolderCreate(dir_ + "\\apk");
    FolderCreate(dir_ + "\\zip");
  }

  void TearDown() override { EndAppTest(); }

  // Both scripts append to calls.txt beside themselves, so a second read in one test adds a second
  // line.
  void InstallAapt(const Text& badging) {
    ASSERT_TRUE(standin::Install(dir_ + "\\apk\\aapt.exe", kAaptBatch));
    ASSERT_TRUE(WriteTextFile(dir_ + "\\apk\\badging.txt", badging));
  }
  void InstallZip(const Text& payload) {
    ASSERT_TRUE(standin::Install(dir_ + "\\zip\\zip.exe", kZipBatch));
    ASSERT_TRUE(WriteTextFile(dir_ + "\\zip\\payload.bin", payload));
  }
  // The real extractor: where it puts a file is where the read must find it.
  void InstallRealZip() {
    ASSERT_TRUE(CopyFileTo(ToolDir() + "\\zip\\zip.exe", dir_ + "\\zip\\zip.exe"));
  }
  // For archives with several entries or name flags; MakePackage builds a single stored icon
  // entry.
  Text WritePackage(const Text& name, const std::vector<zipfixture::Item>& items) {
    Bytes zip = zipfixture::MakeZip(items).bytes;
    Text path = dir_ + "\\" + name;
    EXPECT_TRUE(FileWriteBlocks(path, {&zip}));
    return path;
  }
  Text MakePackage(const Text& name, const Text& iconBytes) {
    Bytes zip = StoredZip(kIconEntry, BytesFromText(iconBytes));
    Text path = dir_ + "\\" + name;
    EXPECT_TRUE(FileWriteBlocks(path, {&zip}));
    return path;
  }
  // Comes back empty when the script never ran, as the missing-package test relies on.
  Text AaptCalls() { return ReadTextFile(dir_ + "\\apk\\calls.txt"); }
  Text ZipCalls() { return ReadTextFile(dir_ + "\\zip\\calls.txt"); }

  ProgramFolder folder_;
  Text dir_;
};

TEST_F(ReadApkInfoTest, ReadsLabelAndIconAndLeavesNoOutputFile) {
  InstallAapt(kBadging);
  InstallZip("PNGDATA");
  Text path = MakePackage("demo.apk", "PNGDATA");
  // Leftovers of an earlier read. The checks below expect .tmp.txt gone and the .tmp folder
  // emptied before extraction.
  ASSERT_TRUE(WriteTextFile(dir_ + "\\.tmp.txt", "left over"));
  FolderCreate(dir_ + "\\.tmp");
  ASSERT_TRUE(WriteTextFile(dir_ + "\\.tmp\\old.txt", "from the last read"));
  // Makes the check at the end prove that the read itself switched to SilentOutputReceiver, where
  // the script's standard error line goes.
  RunnerReceiver = OtherReceiver;

  ApkInfo info = ReadApkInfo(path);

  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(info.Path, path);
  EXPECT_EQ(info.Label, kGbkDemo);  // the Korean label elsewhere costs nothing
  EXPECT_EQ(TextFromBytes(info.IconBytes), "PNGDATA");
  EXPECT_TRUE(ApkLoaded);
  // The package path is passed quoted, as the third argument.
  EXPECT_EQ(AaptCalls(), "dump badging \"" + path + "\"\r\n");
  // The extractor gets the copied archive first and the working folder second, matching
  // kZipBatch's use of %~2.
  EXPECT_EQ(ZipCalls(), "\"" + dir_ + "\\.tmp.zip\" \"" + dir_ + "\\.tmp\"\r\n");
  EXPECT_FALSE(FileExists(dir_ + "\\.tmp.txt"));
  EXPECT_FALSE(FileExists(dir_ + "\\.tmp\\old.txt"));  // the working folder was emptied
  EXPECT_TRUE(RunnerReceiver == SilentOutputReceiver);
}

TEST_F(ReadApkInfoTest, MissingPackageShowsPathAndTouchesNothing) {
  InstallAapt(kBadging);
  FolderCreate(dir_ + "\\.tmp");
  ASSERT_TRUE(WriteTextFile(dir_ + "\\.tmp\\keep.txt", "x"));
  RunnerReceiver = OtherReceiver;
  // Set beforehand so that the failed read is seen to clear it.
  ApkLoaded = true;

  // A nonexistent file and an empty path both get the same missing box, with the path (possibly
  // empty) on the first line.
  for (Text missing : {dir_ + "\\none.apk", Text()}) {
    g_boxes.clear();
    Text path = missing;
    ApkInfo info = ReadApkInfo(path);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].first, missing + "\r\n" + kFileMissing);
    EXPECT_EQ(g_boxes[0].second, kCaptionInfo);
    // The caller's path is left as given; it is changed only once a file is found, as the trimming
    // test shows.
    EXPECT_EQ(path, missing);
    EXPECT_TRUE(info.Path.empty());
    EXPECT_TRUE(info.IconBytes.empty());
    EXPECT_TRUE(info.Label.empty());
    EXPECT_FALSE(ApkLoaded);
  }
  EXPECT_EQ(AaptCalls(), "");
  EXPECT_TRUE(FileExists(dir_ + "\\.tmp\\keep.txt"));
  EXPECT_TRUE(RunnerReceiver == OtherReceiver);
}

// A "?" is what a character that GBK lacks became on its way in: such a path is not called
// missing but unusable, and the read touches nothing either.
TEST_F(ReadApkInfoTest, PathWithLostCharactersIsCalledUnusable) {
  InstallAapt(kBadging);
  FolderCreate(dir_ + "\\.tmp");
  ASSERT_TRUE(WriteTextFile(dir_ + "\\.tmp\\keep.txt", "x"));
  ApkLoaded = true;
  const struct {
    Text path;
    const char* says;
  } cases[] = {
      {dir_ + "\\???\\a.apk", kPathUnusable},
      {dir_ + "\\K?se.apk", kPathUnusable},
      {"\\\\?\\" + dir_ + "\\none.apk", kFileMissing},
  };
  for (const auto& c : cases) {
    g_boxes.clear();
    Text path = c.path;
    ApkInfo info = ReadApkInfo(path);
    ASSERT_EQ(g_boxes.size(), 1u) << c.path;
    EXPECT_EQ(g_boxes[0], Box(c.path + "\r\n" + c.says, kCaptionInfo));
    EXPECT_TRUE(info.Path.empty());
    EXPECT_FALSE(ApkLoaded);
  }
  EXPECT_EQ(AaptCalls(), "");
  EXPECT_TRUE(FileExists(dir_ + "\\.tmp\\keep.txt"));
}

TEST_F(ReadApkInfoTest, PathIsTrimmedOnceTheFileHasBeenFound) {
  InstallAapt(kBadging);
  InstallZip("PNGDATA");
  Text package = MakePackage("demo.apk", "PNGDATA");
  // Trailing blanks do not stop the system from finding the file.
  Text path = package + "  ";
  ASSERT_TRUE(FileExists(path));
  ApkInfo info = ReadApkInfo(path);
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(path, package);
  EXPECT_EQ(info.Path, package);
  EXPECT_EQ(AaptCalls(), "dump badging \"" + package + "\"\r\n");
  EXPECT_EQ(TextFromBytes(info.IconBytes), "PNGDATA");
}

// No aapt is installed, so the label stays empty, yet the icon is still pulled from kIconEntry.
TEST_F(ReadApkInfoTest, WithoutAaptTheDefaultIconNameIsTried) {
  InstallZip("PNGDATA");
  Text path = MakePackage("demo.apk", "PNGDATA");
  ApkInfo info = ReadApkInfo(path);
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_TRUE(info.Label.empty());
  EXPECT_EQ(TextFromBytes(info.IconBytes), "PNGDATA");
  EXPECT_TRUE(ApkLoaded);
  EXPECT_FALSE(FileExists(dir_ + "\\.tmp.txt"));
}

TEST_F(ReadApkInfoTest, ExtractionFailureIsShownWithItsCodeAndTheReadGoesOn) {
  InstallAapt(kBadging);
  // -2: the package is no ZIP archive.
  InstallZip("PNGDATA");
  // A plain text file: the read gives -2 without calling the extractor, as the empty ZipCalls
  // shows.
  Text path = dir_ + "\\broken.apk";
  ASSERT_TRUE(WriteTextFile(path, "this is no archive"));
  ApkInfo info = ReadApkInfo(path);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], Box(Text(kExtractError) + "-2", kCaptionInfo));
  // Pins the exact GBK bytes of the box, not just its pieces.
  EXPECT_EQ(g_boxes[0].first,
            "\xbd\xe2\xd1\xb9"
            "APK\xb3\xf6\xb4\xed\xa3\xac\xb4\xed\xce\xf3"
            "\xb4\xfa\xc2\xeb\xce\xaa -2");
  // aapt still ran, so the label survives the failed extraction.
  EXPECT_EQ(info.Label, kGbkDemo);
  EXPECT_TRUE(info.IconBytes.empty());
  EXPECT_TRUE(ApkLoaded);
  EXPECT_EQ(ZipCalls(), "");

  // -3: the extractor is missing; its own box comes first.
  ASSERT_TRUE(FileDelete(dir_ + "\\zip\\zip.exe"));
  g_boxes.clear();
  path = MakePackage("demo.apk", "PNGDATA");
  info = ReadApkInfo(path);
  // The missing extractor gets its own box, followed by the extraction box with code -3.
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[0], Box(Text(kZipMissing) + kSupplierContact, kCaptionInfo));
  EXPECT_EQ(g_boxes[1], Box(Text(kExtractError) + "-3", kCaptionInfo));
  EXPECT_TRUE(info.IconBytes.empty());
  EXPECT_TRUE(ApkLoaded);
}

TEST_F(ReadApkInfoTest, IconNameLeadingOutOfTheWorkingFolderIsNeitherExtractedNorRead) {
  ASSERT_TRUE(WriteTextFile(dir_ + "\\secret.png", "SECRET"));
  // A parent-relative name with each slash kind, and an absolute path: none of them may reach
  // secret.png.
  for (Text icon : {Text("../secret.png"), Text("..\\secret.png"), dir_ + "\\secret.png"}) {
    SCOPED_TRACE(icon);
    InstallAapt("application: label='Demo' icon='" + icon + "'\r\n");
    InstallZip("PNGDATA");
    g_boxes.clear();
    Text path = MakePackage("demo.apk", "PNGDATA");
    ApkInfo info = ReadApkInfo(path);
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_TRUE(info.IconBytes.empty());
    EXPECT_EQ(info.Label, "Demo");
    EXPECT_TRUE(ApkLoaded);
    // Rejected before extraction: the extractor is never called and no box is shown.
    EXPECT_EQ(ZipCalls(), "");
  }
}

// Android's tools store such names in UTF-8 (flag bit 11), and aapt prints them as stored.
TEST_F(ReadApkInfoTest, NonAsciiIconNameIsFoundWhereGbkCanHoldIt) {
  InstallRealZip();
  struct Case {
    const char* what;
    Text icon;  // UTF-8
    bool shown;
  };
  // The Korean name has no GBK form, so nothing is extracted and no .tmp.zip is written. The read
  // still succeeds without a box.
  const std::vector<Case> cases = {
      {"Chinese", "res/drawable/\xe5\x9b\xbe\xe6\xa0\x87.png", true},              // 图标
      {"Korean", "res/drawable/\xec\x95\x84\xec\x9d\xb4\xec\xbd\x98.png", false},  // 아이콘
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstallAapt("application: label='Demo' icon='" + c.icon + "'\r\n");
    zipfixture::Item icon{c.icon, "PNGDATA", true};
    // Bit 11 marks the stored name as UTF-8.
    icon.extraFlags = 0x0800;
    Text path = WritePackage("demo.apk", {{"AndroidManifest.xml", "m"}, icon});
    // Cleared per case so that the check below sees only this read's copy.
    FileDelete(dir_ + "\\.tmp.zip");
    g_boxes.clear();
    ApkInfo info = ReadApkInfo(path);
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(TextFromBytes(info.IconBytes), c.shown ? "PNGDATA" : "");
    EXPECT_EQ(FileExists(dir_ + "\\.tmp.zip"), c.shown);  // the extractor's input
    EXPECT_EQ(info.Label, "Demo");
    EXPECT_TRUE(ApkLoaded);
  }
}

// Older Chinese tools store the name in GBK with flag bit 11 clear; aapt prints it in UTF-8 all
// the same, from the package's resources.
TEST_F(ReadApkInfoTest, IconNameStoredInGbkIsFoundWhenTheUtf8NameIsNot) {
  InstallRealZip();
  const Text utf8 = "res/drawable/\xe5\x9b\xbe\xe6\xa0\x87.png";  // 图标
  // The same name in GBK bytes, stored without bit 11.
  const Text gbk = "res/drawable/\xcd\xbc\xb1\xea.png";
  zipfixture::Item utf8Icon{utf8, "UTF8DATA", true};
  utf8Icon.extraFlags = 0x0800;
  const zipfixture::Item gbkIcon{gbk, "GBKDATA", true};
  const zipfixture::Item otherIcon{"res/drawable/other.png", "OTHER", true};
  const struct {
    const char* what;
    std::vector<zipfixture::Item> items;
    Text icon;
    std::vector<Box> boxes;
  } cases[] = {
      {"GbkOnly", {gbkIcon}, "GBKDATA", {}},
      {"BothTheUtf8OneFirst", {gbkIcon, utf8Icon}, "UTF8DATA", {}},
      {"Neither", {otherIcon}, "", {Box(Text(kExtractError) + "-2", kCaptionInfo)}},
  };
  InstallAapt("application: label='Demo' icon='" + utf8 + "'\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<zipfixture::Item> items = {{"AndroidManifest.xml", "m"}};
    items.insert(items.end(), c.items.begin(), c.items.end());
    Text path = WritePackage("demo.apk", items);
    g_boxes.clear();
    ApkInfo info = ReadApkInfo(path);
    EXPECT_EQ(g_boxes, c.boxes);
    EXPECT_EQ(TextFromBytes(info.IconBytes), c.icon);
    EXPECT_EQ(info.Label, "Demo");
    EXPECT_TRUE(ApkLoaded);
  }
}

TEST_F(ReadApkInfoTest, IconAnnouncingMoreThan64MiBIsLeftOutWithoutABox) {
  InstallRealZip();
  InstallAapt(kBadging);
  // 200 MiB of zeros: the package is about 200 KiB.
  Text path = WritePackage("bomb.apk", {{kIconEntry, std::string(200u << 20, '\0'), true}});
  ApkInfo info = ReadApkInfo(path);
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_TRUE(info.IconBytes.empty());
  EXPECT_EQ(info.Label, kGbkDemo);
  EXPECT_TRUE(ApkLoaded);
  namespace fs = std::filesystem;
  // Counts every file the read wrote under the program folder, leaving out the package itself. The
  // total must stay within 64u << 20 = 67,108,864 bytes, so the oversized icon is refused rather
  // than written out and dropped.
  uintmax_t written = 0;
  // dir_ and path are GBK text, so they are widened for std::filesystem.
  for (const auto& e : fs::recursive_directory_iterator(fs::path(WideFromGbk(dir_)))) {
    if (e.is_regular_file() && e.path() != fs::path(WideFromGbk(path))) written += e.file_size();
  }
  EXPECT_LE(written, 64u << 20);
}

TEST_F(ReadApkInfoTest, ToolFolderWithBlanksAndChineseWorks) {
  // The folder name holds blanks and GBK bytes, testing how both paths and tool locations are
  // quoted.
  UseDir("QV APK \xb9\xa4\xbe\xdf");  // 工具
  InstallAapt(kBadging);
  InstallZip("PNGDATA");
  Text path = MakePackage("my demo.apk", "PNGDATA");
  ApkInfo info = ReadApkInfo(path);
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_EQ(info.Label, kGbkDemo);
  // The %3 test in kAaptBatch passed, so the quoted package path arrived intact even though the
  // echo in calls.txt can mangle it.
  EXPECT_EQ(ReadTextFile(dir_ + "\\apk\\found.txt"), "found\r\n");
  EXPECT_EQ(TextFromBytes(info.IconBytes), "PNGDATA");
  EXPECT_FALSE(FileExists(dir_ + "\\.tmp.txt"));
}

}  // namespace
