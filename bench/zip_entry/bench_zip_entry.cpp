// Reading one entry out of a large package: ReadCentralDirectory + BuildSingleEntryZip against
// `unzip -p`, both as whole processes, and the bytes the reader reads.
//
//   bench_zip_entry [runs]          makes the package in a temporary folder and prints figures
//   bench_zip_entry make PKG        only makes the package
//   bench_zip_entry read PKG ENTRY OUT
//                                   the measured process: writes the entry's one-entry archive
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "apkzip/zip_reader.h"
#include "runtime/files.h"
#include "tests/host/zip_fixture.h"

// posix_spawnp takes the environment explicitly; passing environ lets each spawned program inherit
// this one's.
extern char** environ;

namespace {

// Three of four entries are stored noise, 15,000 × 13,400 bytes or about 201 MB, most of the
// package. The end record holds this count in 16-bit fields.
constexpr int kEntries = 20000;
constexpr size_t kEntryBytes = 13400;
// Entry 10,000 takes this name; as a multiple of four it replaces what would have been a text
// entry.
const char kIconName[] = "res/drawable-hdpi/icon.png";

// --- The package ---------------------------------------------------------------------------------

struct Writer {
  // Gives each local header's offset; as a 32-bit value it holds only while the package stays
  // below 4 GiB.
  FILE* f;
  uint32_t pos = 0;
  void Bytes(const void* p, size_t n) {
    std::fwrite(p, 1, n, f);
    pos += static_cast<uint32_t>(n);
  }
  // Little-endian, as ZIP stores numbers: U16(0x031E) writes 1E, then 03.
  void U16(uint32_t v) {
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    Bytes(b, 2);
  }
  void U32(uint32_t v) {
    unsigned char b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    Bytes(b, 4);
  }
};

// Kept per entry so the central directory, written after all the data, can repeat the CRC, sizes
// and offset.
struct Record {
  std::string name;
  uint32_t flags, method, crc, csize, size, offset;
};

// 20,000 entries of about 13 KB: most stored noise (like packed resources and libraries), every
// fourth deflated text, written the way package builders stream them (data descriptors). The
// icon sits in the middle. Streamed to the file: the tests' MakeZip would hold the whole 200 MB
// archive, its entries and their packed copies in memory at once.
bool MakePackage(const std::string& path, uint32_t* directorySize) {
  Writer w{std::fopen(path.c_str(), "wb")};
  if (!w.f) return false;
  std::vector<Record> records;
  // A fixed seed, so every run makes the same bytes.
  uint64_t noise = 0x9E3779B97F4A7C15ull;
  std::string data(kEntryBytes, '\0');
  for (int i = 0; i < kEntries; ++i) {
    Record r;
    bool text = i % 4 == 0;
    if (i == kEntries / 2) {
      r.name = kIconName;
      data.assign(20000, '\0');
      for (size_t k = 0; k < data.size(); ++k) data[k] = static_cast<char>((k * 7) ^ (k >> 5));
      text = true;
    } else {
      char name[64];
      std::snprintf(name, sizeof name,
                    text ? "res/values-%05d/strings.xml" : "assets/blob_%05d.bin", i);
      r.name = name;
      // Shrinks the buffer back to 13,400 bytes after the icon's iteration grew it to 20,000.
      data.resize(kEntryBytes);
      if (text) {
        for (size_t k = 0; k < data.size(); ++k)
          data[k] = "<string name=\"x\">value</string>\n"[k % 33];
      } else {
        // 13,400 is a multiple of 8, so each step copies a full word; the min guards other sizes.
        for (size_t k = 0; k < data.size(); k += 8) {
          noise ^= noise << 13;
          noise ^= noise >> 7;
          noise ^= noise << 17;
          std::memcpy(&data[k], &noise, std::min<size_t>(8, data.size() - k));
        }
      }
    }
    const std::string packed = text ? zipfixture::RawDeflate(data, 6) : data;
    // Bit 3 puts the CRC and sizes in a descriptor after the data, which is why the local header
    // below carries zeros for them.
    r.flags = 0x0008;
    r.method = text ? 8 : 0;
    r.crc = zipfixture::Crc(data);
    r.csize = static_cast<uint32_t>(packed.size());
    r.size = static_cast<uint32_t>(data.size());
    r.offset = w.pos;
    w.U32(0x04034B50);
    w.U16(20);
    w.U16(r.flags);
    w.U16(r.method);
    w.U16(0x6000);
    w.U16(0x5A21);
    w.U32(0);
    w.U32(0);
    w.U32(0);
    w.U16(static_cast<uint32_t>(r.name.size()));
    w.U16(0);
    w.Bytes(r.name.data(), r.name.size());
    w.Bytes(packed.data(), packed.size());
    // The descriptor: its optional signature, the CRC, then both sizes.
    w.U32(0x08074B50);
    w.U32(r.crc);
    w.U32(r.csize);
    w.U32(r.size);
    records.push_back(r);
  }
  // Each central record is 46 bytes plus its name: 15,000 × 67 + 4,999 × 74 + 72 = 1,374,998 bytes
  // of directory.
  const uint32_t directoryOffset = w.pos;
  for (const Record& r : records) {
    w.U32(0x02014B50);
    w.U16(0x031E);
    w.U16(20);
    w.U16(r.flags);
    w.U16(r.method);
    w.U16(0x6000);
    w.U16(0x5A21);
    w.U32(r.crc);
    w.U32(r.csize);
    w.U32(r.size);
    w.U16(static_cast<uint32_t>(r.name.size()));
    // Extra length, comment length, disk number and internal attributes are all zero.
    w.U16(0);
    w.U16(0);
    w.U16(0);
    w.U16(0);
    w.U32(0x81A40000);
    w.U32(r.offset);
    w.Bytes(r.name.data(), r.name.size());
  }
  *directorySize = w.pos - directoryOffset;
  // End record: one disk, both entry counts, directory size and offset, and no comment.
  w.U32(0x06054B50);
  w.U16(0);
  w.U16(0);
  w.U16(kEntries);
  w.U16(kEntries);
  w.U32(*directorySize);
  w.U32(directoryOffset);
  w.U16(0);
  return std::fclose(w.f) == 0;
}

// --- The measured work ---------------------------------------------------------------------------

// What the tool does for the icon, up to the extractor: read, pick, rebuild, write.
bool ReadEntry(const std::string& package, const std::string& entry, const std::string& out,
               size_t* localPart) {
  // After a linear scan, the first entry whose name matches wins.
  ZipReader reader;
  ZipEntryList list;
  reader.ReadCentralDirectory(package, list);
  for (const ZipCentralEntry& e : list) {
    const ZipField name = e.Name();
    if (std::string(name.begin(), name.end()) != entry) continue;
    Bytes archive;
    if (!reader.BuildSingleEntryZip(e, archive)) return false;
    if (localPart) {
      // With no archive comment the last six bytes are the directory offset and the comment
      // length, so bytes n-6 to n-3 give the offset, which equals the size of the local header,
      // data and descriptor in front of it.
      const size_t n = archive.size();
      *localPart = archive[n - 6] | archive[n - 5] << 8 | archive[n - 4] << 16 |
                   static_cast<size_t>(archive[n - 3]) << 24;
    }
    return FileWriteBlocks(out, {&archive});
  }
  return false;
}

// Runs a program to its end with standard output thrown away; gives the seconds it took.
double RunProcess(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's descriptor 1 goes to /dev/null, so the entry bytes unzip -p copies cost no
  // terminal output.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  int status = -1;
  // The p variant searches PATH, so unzip needs no full path; the timing spans the spawn and the
  // wait.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    waitpid(pid, &status, 0);
  }
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  // Any failed run ends the bench with status 1, so no median rests on a failed run.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", args[0].c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(end - start).count();
}

// Sorts a copy; for 51 runs it returns the 26th value, for an even count the upper middle one.
// main keeps runs at least 1.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string SelfPath() {
  char buf[4096];
  // readlink does not end the buffer with a zero, so its returned length bounds the string.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  // read is the mode RunProcess starts this program in for the timed whole-process runs.
  if (argc == 3 && std::string(argv[1]) == "make") {
    uint32_t directorySize = 0;
    return MakePackage(argv[2], &directorySize) ? 0 : 1;
  }
  if (argc == 5 && std::string(argv[1]) == "read") {
    return ReadEntry(argv[2], argv[3], argv[4], nullptr) ? 0 : 1;
  }
  // An argument that is no number gives 0 and is raised to 1.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 51;

  char tmpl[] = "/tmp/bench_zip_entry_XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  const std::string package = dir + "/big.apk";
  const std::string out = dir + "/.tmp.zip";
  uint32_t directorySize = 0;
  const auto madeStart = std::chrono::steady_clock::now();
  if (!MakePackage(package, &directorySize)) return 1;
  const double madeIn =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - madeStart).count();
  struct stat st;
  stat(package.c_str(), &st);
  std::printf("package: %d entries, %.1f MB, central directory %u bytes (made in %.1f s)\n",
              kEntries, st.st_size / 1e6, directorySize, madeIn);

  // Bytes read, counted in this process.
  size_t localPart = 0;
  // The counter difference covers this one call, which also yields localPart.
  const uint64_t before = FileBytesReadTotal();
  if (!ReadEntry(package, kIconName, out, &localPart)) {
    std::fprintf(stderr, "the icon entry was not found\n");
    return 1;
  }
  const uint64_t read = FileBytesReadTotal() - before;
  {
    std::vector<double> inProcess;
    for (int i = 0; i < runs; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      ReadEntry(package, kIconName, out, nullptr);
      inProcess.push_back(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::printf("in process: reader %.2f ms (median of %d)\n", Median(inProcess) * 1e3, runs);
  }
  // Directory, one entry and 64 KiB of slack: with the 1,374,998-byte directory the bound is
  // 1,440,534 bytes plus localPart.
  const uint64_t bound = directorySize + localPart + 64 * 1024;
  std::printf("bytes read: %llu (directory %u + entry %zu + 64 KiB = %llu allowed): %s\n",
              static_cast<unsigned long long>(read), directorySize, localPart,
              static_cast<unsigned long long>(bound), read <= bound ? "within" : "OVER");

  // Whole processes, alternating, warm cache for both.
  const std::string self = SelfPath();
  std::vector<double> ours, unzip;
  // Alternating the two keeps drift over the runs from favouring either median.
  for (int i = 0; i < runs; ++i) {
    ours.push_back(RunProcess({self, "read", package, kIconName, out}));
    unzip.push_back(RunProcess({"unzip", "-p", package, kIconName}));
  }
  // Equal medians still count as no slower.
  const double a = Median(ours), b = Median(unzip);
  std::printf(
      "one entry, median of %d runs: reader %.2f ms, unzip -p %.2f ms (reader/unzip %.2f): %s\n",
      runs, a * 1e3, b * 1e3, a / b, a <= b ? "no slower" : "SLOWER");
  std::printf("fastest: reader %.2f ms, unzip -p %.2f ms\n",
              *std::min_element(ours.begin(), ours.end()) * 1e3,
              *std::min_element(unzip.begin(), unzip.end()) * 1e3);

  std::remove(out.c_str());
  std::remove(package.c_str());
  rmdir(dir.c_str());
  return 0;
}
