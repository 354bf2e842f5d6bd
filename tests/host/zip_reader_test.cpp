// The central-directory reader and the one-entry archive, over archives written by the tests.
#include "apkzip/zip_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "runtime/files.h"
#include "tests/host/zip_fixture.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;
using zipfixture::Get16;
using zipfixture::Get32;
using zipfixture::Item;
using zipfixture::MakeZip;
using zipfixture::Zip;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string S(const Bytes& b) { return std::string(b.begin(), b.end()); }
std::string S(const ZipField& f) { return std::string(f.begin(), f.end()); }
Bytes Slice(const Bytes& b, size_t at, size_t n) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at),
               b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

class ZipReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("qvapk_zip_" + std::string(info->name()) + "_" + std::to_string(std::rand()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  Text Write(const std::string& name, const Bytes& bytes) {
    fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }

  // True when unzip accepts the archive. Wine has no unzip: there the byte checks stand alone.
  bool UnzipAccepts(const Bytes& archive) {
#ifdef _WIN32
    (void)archive;
    return true;
#else
    Text path = Write("rebuilt.zip", archive);
    return std::system(("unzip -tq '" + path + "' >/dev/null 2>&1").c_str()) == 0;
#endif
  }

  fs::path dir_;
};

#ifdef _WIN32
#define SKIP_WITHOUT_UNIX_TOOLS() GTEST_SKIP() << "needs Debian's zip and unzip"
#else
#define SKIP_WITHOUT_UNIX_TOOLS() (void)0
#endif

// --- The end record and the directory ---------------------------------------------------------

TEST_F(ZipReaderTest, SplitsEveryAnnouncedHeaderInDirectoryOrderWithItsExactBytes) {
  Item a{"res/drawable-hdpi/icon.png", "PNG..."};
  a.centralExtra = "XTRA";
  a.comment = "first";
  Item b{"AndroidManifest.xml", std::string(300, 'm'), true};
  Item c{"classes.dex", "dex\n035"};
  c.comment = "c";
  Zip z = MakeZip({a, b, c});
  Text path = Write("p.zip", z.bytes);

  ZipReader reader;
  ZipEntryList list;
  ASSERT_TRUE(reader.ReadCentralDirectory(path, list));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_NE(reader.PackageFile, 0);
  EXPECT_EQ(S(list[0].Name()), a.name);
  EXPECT_EQ(S(list[0].Extra()), "XTRA");
  EXPECT_EQ(S(list[0].Comment()), "first");
  EXPECT_EQ(S(list[1].Name()), b.name);
  EXPECT_EQ(S(list[2].Name()), c.name);
  EXPECT_EQ(S(list[2].Comment()), "c");
  // Every fixed field holds the header's bytes unchanged.
  for (size_t i = 0; i < 3; ++i) {
    const ZipCentralEntry& e = list[i];
    const size_t h = z.headerOffsets[i];
    const std::vector<std::pair<ZipField, std::pair<size_t, size_t>>> fields = {
        {e.VersionMadeBy(), {4, 2}},
        {e.VersionNeeded(), {6, 2}},
        {e.Flags(), {8, 2}},
        {e.Compression(), {10, 2}},
        {e.ModTime(), {12, 2}},
        {e.ModDate(), {14, 2}},
        {e.Crc32(), {16, 4}},
        {e.CompressedSize(), {20, 4}},
        {e.UncompressedSize(), {24, 4}},
        {e.NameLength(), {28, 2}},
        {e.ExtraLength(), {30, 2}},
        {e.CommentLength(), {32, 2}},
        {e.DiskNumberStart(), {34, 2}},
        {e.InternalAttributes(), {36, 2}},
        {e.ExternalAttributes(), {38, 4}},
        {e.LocalHeaderOffset(), {42, 4}}};
    for (const auto& f : fields) {
      EXPECT_EQ(f.first.ToBytes(), Slice(z.bytes, h + f.second.first, f.second.second))
          << "record " << i + 1 << " offset " << f.second.first;
    }
  }
}

struct EndRecordCase {
  const char* what;
  Bytes file;
  bool result;
  size_t records;
};

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<EndRecordCase> EndRecordCases() {
  const std::vector<Item> two = {{"a.txt", "alpha"}, {"b.txt", "beta"}};
  std::vector<EndRecordCase> cases;
  cases.push_back({"no archive comment", MakeZip(two).bytes, true, 2});
  cases.push_back(
      {"comment without signature bytes", MakeZip(two, std::string(57, 'c')).bytes, true, 2});
  // A comment of 65535 bytes: the search walks more than one block back.
  cases.push_back({"longest comment", MakeZip(two, std::string(65535, 'c')).bytes, true, 2});
  // The signature in the comment lies nearer the end and is found first; its record is cut at
  // the end of the file, so its fields read 0: the whole file is the directory, no entry.
  cases.push_back({"comment holding the signature",
                   MakeZip(two, std::string(30, 'c') + "PK\x05\x06" + "1234").bytes, true, 0});
  // The same, but the fake record announces one entry at offset 0, where a local header is.
  {
    std::string fake = std::string("PK\x05\x06", 4) + std::string(6, '\0') +
                       std::string("\x01\x00", 2) + std::string(4, '\0') + std::string(4, '\0') +
                       std::string(2, '\0');
    cases.push_back({"comment holding a record that points at no header",
                     MakeZip(two, "x" + fake).bytes, false, 0});
  }
  {
    Bytes f(100, 'x');
    const Bytes sig = B(std::string("PK\x05\x06", 4));
    std::copy(sig.begin(), sig.end(), f.end() - 10);
    cases.push_back({"signature 10 bytes before the end", f, true, 0});
  }
  cases.push_back({"empty archive of 22 bytes", MakeZip({}).bytes, true, 0});
  cases.push_back({"21 bytes", Slice(MakeZip({}).bytes, 0, 21), false, 0});
  cases.push_back({"0 bytes", Bytes(), false, 0});
  // 22 + 5 bytes: the record starts in the first (27 mod 22) bytes, which are never searched.
  cases.push_back({"empty archive with a short comment", MakeZip({}, "hello").bytes, false, 0});
  cases.push_back({"no signature at all", Bytes(5000, 0x50), false, 0});
  cases.push_back({"announced count 0 with headers present", MakeZip(two, "", 0).bytes, true, 0});
  cases.push_back({"more announced than present", MakeZip(two, "", 3).bytes, false, 2});
  cases.push_back({"fewer announced than present", MakeZip(two, "", 1).bytes, true, 1});
  {
    Zip z = MakeZip(two);
    zipfixture::Set32(z.bytes, z.endOffset + 16, 0xFFFFFFFF);
    cases.push_back({"directory offset of a ZIP64 archive", z.bytes, false, 0});
    zipfixture::Set32(z.bytes, z.endOffset + 16, 0x7FFFFFF0);
    cases.push_back({"directory offset past the end", z.bytes, false, 0});
  }
  {
    Zip z = MakeZip({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    z.bytes[z.headerOffsets[1] + 2] = 'X';
    cases.push_back({"second of three headers damaged", z.bytes, false, 1});
  }
  {
    // A header length that runs past the end of the file: the end record is read as its name.
    Zip z = MakeZip({{"a", "1"}});
    zipfixture::Set16(z.bytes, z.headerOffsets[0] + 28, 0xFFFF);
    cases.push_back({"name length past the end", z.bytes, true, 1});
  }
  {
    // A garbage prefix in front of the archive: offsets no longer match, the header is missed.
    cases.push_back(
        {"bytes in front of the archive", Concat(Bytes(10, 0), MakeZip(two).bytes), false, 0});
  }
  return cases;
}

TEST_F(ZipReaderTest, FindsTheEndRecordAsTheWindowedSearchDoes) {
  int n = 0;
  for (const EndRecordCase& c : EndRecordCases()) {
    SCOPED_TRACE(c.what);
    Text path = Write("case" + std::to_string(n++) + ".zip", c.file);
    ZipReader reader;
    ZipEntryList list(3);  // emptied first
    EXPECT_EQ(reader.ReadCentralDirectory(path, list), c.result);
    EXPECT_EQ(list.size(), c.records);
    EXPECT_NE(reader.PackageFile, 0);  // stays open whatever the result
  }
}

TEST_F(ZipReaderTest, MissingFileOrEmptyPathGivesFalseWithNoFileOpen) {
  for (const Text& path : {Text(), (dir_ / "missing.apk").string(), dir_.string()}) {
    SCOPED_TRACE(path);
    ZipReader reader;
    ZipEntryList list(2);
    EXPECT_FALSE(reader.ReadCentralDirectory(path, list));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(reader.PackageFile, 0);
  }
}

TEST_F(ZipReaderTest, LastHeaderCutByTheEndOfTheFileKeepsTheBytesPresent) {
  // The directory offset points 8 bytes before the end record: the header's signature and four
  // more bytes, then the end record's 22 bytes are all that is left of it.
  Zip z = MakeZip({{"a.txt", "alpha"}});
  Bytes f = Slice(z.bytes, 0, z.headerOffsets[0] + 8);
  Zip end = MakeZip({});
  zipfixture::Set16(end.bytes, 8, 1);
  zipfixture::Set16(end.bytes, 10, 1);
  zipfixture::Set32(end.bytes, 16, z.headerOffsets[0]);
  f = Concat(f, end.bytes);
  Text path = Write("cut.zip", f);

  ZipReader reader;
  ZipEntryList list;
  ASSERT_TRUE(reader.ReadCentralDirectory(path, list));
  ASSERT_EQ(list.size(), 1u);
  const ZipCentralEntry& e = list[0];
  EXPECT_EQ(e.VersionMadeBy().ToBytes(), Slice(z.bytes, z.headerOffsets[0] + 4, 2));
  EXPECT_EQ(e.Flags().ToBytes(), Slice(end.bytes, 0, 2));  // the end record's signature
  EXPECT_EQ(e.UncompressedSize().ToBytes(), Slice(end.bytes, 16, 4));
  EXPECT_EQ(e.NameLength().ToBytes(), Slice(end.bytes, 20, 2));  // the comment length: 0
  // Fields from offset 30 on lie past the 30 bytes present.
  for (const ZipField& f :
       {e.ExtraLength(), e.CommentLength(), e.DiskNumberStart(), e.InternalAttributes(),
        e.ExternalAttributes(), e.LocalHeaderOffset()}) {
    EXPECT_TRUE(f.empty());
  }
  EXPECT_TRUE(e.Name().empty());
}

// Each byte of the tail is looked at once: a file without the signature costs one pass over its
// searched part, and a good package little more than its directory.
TEST_F(ZipReaderTest, ReadsEachByteOfTheTailOnce) {
  struct Case {
    const char* what;
    Bytes file;
    uint64_t least, most;
  };
  Zip plain = MakeZip({{"a.txt", std::string(300000, 'a')}, {"b.txt", "beta"}});
  Zip commented = MakeZip({{"a.txt", std::string(300000, 'a')}}, std::string(40000, 'c'));
  const uint64_t plainDirectory = plain.bytes.size() - plain.directoryOffset;
  const uint64_t commentedDirectory = commented.bytes.size() - commented.directoryOffset;
  const Bytes noSignature(300001, 0x4B);
  // The end record is read by the search and again with the directory; nothing else twice.
  const std::vector<Case> cases = {
      {"no comment", plain.bytes, plainDirectory + 22, plainDirectory + 22},
      {"long comment", commented.bytes, commentedDirectory, 3 * commentedDirectory},
      {"no signature", noSignature, noSignature.size() / 22 * 22, noSignature.size() / 22 * 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Text path = Write("tail.zip", c.file);
    ZipReader reader;
    ZipEntryList list;
    const uint64_t before = FileBytesReadTotal();
    reader.ReadCentralDirectory(path, list);
    const uint64_t read = FileBytesReadTotal() - before;
    EXPECT_GE(read, c.least);
    EXPECT_LE(read, c.most);
  }
}

// --- The one-entry archive --------------------------------------------------------------------

struct Built {
  bool ok = false;
  Bytes archive;
};

Built BuildFrom(const Text& path, size_t index, Bytes start = Bytes()) {
  ZipReader reader;
  ZipEntryList list;
  reader.ReadCentralDirectory(path, list);
  Built b;
  b.archive = std::move(start);
  if (index < list.size()) b.ok = reader.BuildSingleEntryZip(list[index], b.archive);
  return b;
}

TEST_F(ZipReaderTest, RebuiltArchiveCopiesTheLocalPartAndRebuildsTheRecords) {
  Item first{"res/drawable-hdpi/icon.png", std::string("\x89PNG\r\n\x1a\n", 8) + "pixels"};
  Item middle{"res/layout/main.xml", std::string(2000, 'x'), true};
  middle.localExtra = std::string("\xca\xfe\x04\x00\x00\x00\x00\x00", 8);  // alignment
  middle.centralExtra = std::string("\xca\xfe\x00\x00", 4);
  middle.comment = "entry comment";
  Item streamed{"classes.dex", std::string(3000, 'd'), true};
  streamed.descriptor = true;
  Item streamedBare{"lib/x.so", "so bytes", false};
  streamedBare.descriptor = true;
  streamedBare.descriptorSignature = false;
  Item empty{"assets/empty.txt", ""};
  Item folder{"assets/", ""};
  Zip z = MakeZip({first, middle, streamed, streamedBare, empty, folder});
  Text path = Write("p.apk", z.bytes);

  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    Built b = BuildFrom(path, i);
    ASSERT_TRUE(b.ok);
    const Bytes& a = b.archive;
    // The local part: the package's bytes from the local header to the next header.
    const size_t localEnd = i + 1 < 6 ? z.localOffsets[i + 1] : z.directoryOffset;
    const size_t L = localEnd - z.localOffsets[i];
    ASSERT_GE(a.size(), L + 46 + 22);
    EXPECT_EQ(Slice(a, 0, L), Slice(z.bytes, z.localOffsets[i], L));
    // The central record: the package's, with disk number and local header offset zeroed.
    const size_t C = a.size() - L - 22;
    Bytes expected = Slice(z.bytes, z.headerOffsets[i], C);
    zipfixture::Set16(expected, 34, 0);
    zipfixture::Set32(expected, 42, 0);
    EXPECT_EQ(Slice(a, L, C), expected);
    const size_t nextHeader = i + 1 < 6 ? z.headerOffsets[i + 1] : z.endOffset;
    EXPECT_EQ(C, nextHeader - z.headerOffsets[i]);
    // The end record.
    EXPECT_EQ(Slice(a, L + C, 12), B(std::string("PK\x05\x06\0\0\0\0\x01\0\x01\0", 12)));
    EXPECT_EQ(Get32(a, L + C + 12), C);
    EXPECT_EQ(Get32(a, L + C + 16), L);
    EXPECT_EQ(Get16(a, L + C + 20), 0u);
    EXPECT_TRUE(UnzipAccepts(a));
  }
  // c = 0: header, name and extras only.
  EXPECT_EQ(BuildFrom(path, 4).archive.size(),
            30 + empty.name.size() + 46 + empty.name.size() + 22);
}

TEST_F(ZipReaderTest, EntriesOfDebianZipArchivesPassUnzipTest) {
  SKIP_WITHOUT_UNIX_TOOLS();
  fs::create_directories(dir_ / "src/res/drawable-hdpi");
  std::ofstream(dir_ / "src/res/drawable-hdpi/icon.png", std::ios::binary)
      << std::string(4000, 'p');
  std::ofstream(dir_ / "src/AndroidManifest.xml") << "<manifest/>\n";
  const std::string d = dir_.string();
  // Written to a file, zip puts the sizes into the local headers; written to a pipe, it streams
  // and puts them into data descriptors, as most package builders do.
  ASSERT_EQ(
      std::system(("cd '" + d + "/src' && zip -qr ../seekable.apk res AndroidManifest.xml && " +
                   "zip -qr -fz- - res AndroidManifest.xml | cat > ../streamed.apk")
                      .c_str()),
      0);
  for (const char* name : {"seekable.apk", "streamed.apk"}) {
    SCOPED_TRACE(name);
    ZipReader reader;
    ZipEntryList list;
    ASSERT_TRUE(reader.ReadCentralDirectory(d + "/" + name, list));
    ASSERT_EQ(list.size(), 4u);  // res/, res/drawable-hdpi/, icon.png, the manifest
    for (const ZipCentralEntry& e : list) {
      SCOPED_TRACE(S(e.Name()));
      Bytes archive;
      ASSERT_TRUE(reader.BuildSingleEntryZip(e, archive));
      EXPECT_TRUE(UnzipAccepts(archive));
      if (std::string(name) == "streamed.apk" && S(e.Name()).back() != '/') {
        EXPECT_NE(Get16(e.Flags().ToBytes(), 0) & 8, 0u);
      }
    }
  }
}

TEST_F(ZipReaderTest, DamagedLocalPartGivesFalseAndLeavesTheBlockAlone) {
  struct Case {
    const char* what;
    void (*damage)(Zip&);
  };
  const std::vector<Case> cases = {
      {"offset at no local header",
       [](Zip& z) { zipfixture::Set32(z.bytes, z.headerOffsets[1] + 42, 3); }},
      {"offset past the end",
       [](Zip& z) { zipfixture::Set32(z.bytes, z.headerOffsets[1] + 42, 0x00FFFFFF); }},
      {"negative offset",
       [](Zip& z) { zipfixture::Set32(z.bytes, z.headerOffsets[1] + 42, 0xFFFFFFF0); }},
      {"compressed size past the end of the file",
       [](Zip& z) { zipfixture::Set32(z.bytes, z.localOffsets[1] + 18, 0x7FFFFFFF); }},
      {"negative compressed size",
       [](Zip& z) { zipfixture::Set32(z.bytes, z.localOffsets[1] + 18, 0xFFFFFFFF); }},
      {"huge extra length",
       [](Zip& z) { zipfixture::Set16(z.bytes, z.localOffsets[1] + 28, 0xFFFF); }},
      {"descriptor entry whose central size runs past the end",
       [](Zip& z) {
         zipfixture::Set16(z.bytes, z.localOffsets[1] + 6, 8);
         zipfixture::Set32(z.bytes, z.localOffsets[1] + 18, 0);
         zipfixture::Set32(z.bytes, z.headerOffsets[1] + 20, 0x40000000);
       }},
      {"local header cut by the end of the file",
       [](Zip& z) {
         // The entry's offset points at a local signature 10 bytes before the end.
         const Bytes sig = B(std::string("PK\x03\x04", 4));
         std::copy(sig.begin(), sig.end(), z.bytes.end() - 10);
         zipfixture::Set32(z.bytes, z.headerOffsets[1] + 42,
                           static_cast<uint32_t>(z.bytes.size() - 10));
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Zip z = MakeZip({{"a", "first"}, {"b", std::string(100, 'b')}}, std::string(30, 'x'));
    c.damage(z);
    Text path = Write("damaged" + std::to_string(n++) + ".zip", z.bytes);
    Built b = BuildFrom(path, 1, B("untouched"));
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(S(b.archive), "untouched");
  }
}

TEST_F(ZipReaderTest, BuildWithoutAnOpenPackageGivesFalse) {
  ZipReader reader;
  ZipCentralEntry e;  // offset 0, but no package is open
  Bytes archive = B("kept");
  EXPECT_FALSE(reader.BuildSingleEntryZip(e, archive));
  EXPECT_EQ(S(archive), "kept");
}

// --- The reader's lifetime --------------------------------------------------------------------

TEST_F(ZipReaderTest, CopySharesThePackageAndASecondCloseHitsNoOtherFile) {
  Text path = Write("p.zip", MakeZip({{"a", "alpha"}}).bytes);
  Text other = Write("other.bin", B("other"));
  auto reader = std::make_unique<ZipReader>();
  ZipEntryList list;
  ASSERT_TRUE(reader->ReadCentralDirectory(path, list));
  std::unique_ptr<ZipReader> copy = reader->Clone();
  EXPECT_EQ(copy->PackageFile, reader->PackageFile);

  // The copy reads through the shared file.
  Bytes archive;
  EXPECT_TRUE(copy->BuildSingleEntryZip(list[0], archive));

  const int shared = reader->PackageFile;
  reader.reset();  // closes the package
  EXPECT_EQ(FileLength(shared), 0);
  const int otherFile = FileOpen(other, FileAccess::Read, FileShare::Read);
  ASSERT_NE(otherFile, 0);
  EXPECT_NE(otherFile, shared);
  copy.reset();  // closes the shared number again: nothing happens
  EXPECT_EQ(FileLength(otherFile), 5);
  FileClose(otherFile);
}

TEST_F(ZipReaderTest, RecordsOutliveTheReaderAndTheList) {
  Text path = Write("p.zip", MakeZip({{"first.txt", "1"}, {"second.txt", "2"}}).bytes);
  ZipCentralEntry kept;
  {
    ZipEntryList list;
    {
      ZipReader reader;
      ASSERT_TRUE(reader.ReadCentralDirectory(path, list));
    }
    EXPECT_EQ(S(list[0].Name()), "first.txt");  // the list is the caller's
    kept = list[1];
    ASSERT_TRUE(ZipReader().ReadCentralDirectory(path, list));  // emptied and filled again
  }
  EXPECT_EQ(S(kept.Name()), "second.txt");
  EXPECT_TRUE(ZipCentralEntry().Name().empty());
}

#ifdef _WIN32
// Windows sharing: the reader opens the package read-only and lets others only read it.
TEST_F(ZipReaderTest, OpensReadOnlyPackagesAndKeepsWritersOut) {
  Text path = Write("p.apk", MakeZip({{"a", "alpha"}}).bytes);
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  {
    ZipReader reader;
    ZipEntryList list;
    EXPECT_TRUE(reader.ReadCentralDirectory(path, list));
  }
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  {
    ZipReader reader;
    ZipEntryList list;
    ASSERT_TRUE(reader.ReadCentralDirectory(path, list));
    EXPECT_EQ(FileOpen(path, FileAccess::Write, FileShare::ReadWrite), 0);
    const int another = FileOpen(path, FileAccess::Read, FileShare::ReadWrite);
    EXPECT_NE(another, 0);
    FileClose(another);
  }
  {
    const int writer = FileOpen(path, FileAccess::ReadWrite, FileShare::ReadWrite);
    ASSERT_NE(writer, 0);
    ZipReader reader;
    ZipEntryList list;
    EXPECT_FALSE(reader.ReadCentralDirectory(path, list));  // someone is writing it
    EXPECT_EQ(reader.PackageFile, 0);
    FileClose(writer);
  }
}
#endif

}  // namespace
