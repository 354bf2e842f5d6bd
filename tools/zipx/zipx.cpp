// The archive extractor that ships as zip\zip.exe beside the tool:
//
//   zip <archive> <folder>
//
// unpacks every entry of the archive into the folder under its stored path, creating the folders
// of that path (and the folder itself when it is missing). Stored and deflated entries are
// supported. A name that would land outside the folder is refused; an entry that is encrypted,
// uses another method or is damaged is reported and skipped; the other entries are still
// unpacked. Exit code: 0 when every entry was unpacked, 1 when any was refused or skipped, 2 when
// the archive cannot be read at all or the arguments are wrong.
//
// Names are UTF-8 when the entry says so (flag bit 11), code page 936 otherwise, as Chinese
// Windows writes them. The host build (zipx) converts them to UTF-8 file names; the Windows build
// uses UTF-16 and the W functions, so paths with Chinese characters work on any system locale.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/device_names.h"
#include "tools/zipx/command_line.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#include <sys/stat.h>
#endif

namespace {

#ifdef _WIN32
using NativeString = std::wstring;
using NativeChar = wchar_t;
const NativeChar kSeparator = L'\\';
#else
using NativeString = std::string;
using NativeChar = char;
const NativeChar kSeparator = '/';
#endif

// --- Platform ----------------------------------------------------------------------------------

#ifdef _WIN32
FILE* OpenForReading(const NativeString& path) { return _wfopen(path.c_str(), L"rb"); }
FILE* OpenForWriting(const NativeString& path) { return _wfopen(path.c_str(), L"wb"); }
bool SeekTo(FILE* f, int64_t pos) { return _fseeki64(f, pos, SEEK_SET) == 0; }
int64_t SizeOf(FILE* f) {
  if (_fseeki64(f, 0, SEEK_END) != 0) return -1;
  return _ftelli64(f);
}
bool IsFolder(const NativeString& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
bool MakeFolder(const NativeString& path) {
  return IsFolder(path) || CreateDirectoryW(path.c_str(), nullptr);
}
void RemoveFile(const NativeString& path) { DeleteFileW(path.c_str()); }
bool ToNative(const std::string& bytes, bool utf8, NativeString* out) {
  out->clear();
  if (bytes.empty()) return true;
  UINT cp = utf8 ? CP_UTF8 : 936;
  int n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(),
                              static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) return false;
  out->resize(static_cast<size_t>(n));
  return MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                             &(*out)[0], n) == n;
}
// For messages on standard error.
std::string Printable(const NativeString& s) {
  int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &out[0], n, nullptr,
                        nullptr);
  }
  return out;
}
#else
FILE* OpenForReading(const NativeString& path) { return std::fopen(path.c_str(), "rb"); }
FILE* OpenForWriting(const NativeString& path) { return std::fopen(path.c_str(), "wb"); }
bool SeekTo(FILE* f, int64_t pos) { return fseeko(f, static_cast<off_t>(pos), SEEK_SET) == 0; }
int64_t SizeOf(FILE* f) {
  if (fseeko(f, 0, SEEK_END) != 0) return -1;
  return ftello(f);
}
bool IsFolder(const NativeString& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool MakeFolder(const NativeString& path) {
  return IsFolder(path) || mkdir(path.c_str(), 0777) == 0;
}
void RemoveFile(const NativeString& path) { std::remove(path.c_str()); }
bool ToNative(const std::string& bytes, bool utf8, NativeString* out) {
  if (utf8) {
    *out = bytes;
    return true;
  }
  out->clear();
  iconv_t cd = iconv_open("UTF-8", "CP936");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string in = bytes;
  char* inp = &in[0];
  size_t inLeft = in.size();
  std::string buf(in.size() * 4 + 4, '\0');
  char* outp = &buf[0];
  size_t outLeft = buf.size();
  bool ok = iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
  iconv_close(cd);
  if (ok) *out = buf.substr(0, buf.size() - outLeft);
  return ok;
}
std::string Printable(const NativeString& s) { return s; }
#endif

// --- Archive -----------------------------------------------------------------------------------

uint32_t Get16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t Get32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool ReadAt(FILE* f, int64_t pos, size_t count, std::vector<unsigned char>* out) {
  out->resize(count);
  return SeekTo(f, pos) && (count == 0 || std::fread(out->data(), 1, count, f) == count);
}

struct Entry {
  std::string rawName;
  uint32_t flags = 0, method = 0, crc = 0, compressedSize = 0, size = 0, localOffset = 0;
};

// Reads the central directory. Sizes and offsets are checked against the file before any read.
bool ReadDirectory(FILE* f, std::vector<Entry>* entries, std::string* why) {
  const int64_t fileSize = SizeOf(f);
  if (fileSize < 22) {
    *why = "not a ZIP archive (too short)";
    return false;
  }
  // The end record lies in the last 22 + 65535 bytes; the one nearest the end wins.
  const int64_t tailSize = fileSize < 22 + 65535 ? fileSize : 22 + 65535;
  std::vector<unsigned char> tail;
  if (!ReadAt(f, fileSize - tailSize, static_cast<size_t>(tailSize), &tail)) {
    *why = "cannot read the archive";
    return false;
  }
  int64_t at = -1;
  for (int64_t i = tailSize - 22; i >= 0; --i) {
    const unsigned char* p = &tail[static_cast<size_t>(i)];
    if (p[0] == 0x50 && p[1] == 0x4B && p[2] == 0x05 && p[3] == 0x06) {
      at = i;
      break;
    }
  }
  if (at < 0) {
    *why = "not a ZIP archive (no end of central directory record)";
    return false;
  }
  const unsigned char* end = &tail[static_cast<size_t>(at)];
  const uint32_t count = Get16(end + 10);
  const int64_t dirSize = Get32(end + 12);
  const int64_t dirOffset = Get32(end + 16);
  const int64_t endPos = fileSize - tailSize + at;
  if (dirOffset + dirSize > endPos) {
    *why = "damaged archive (central directory outside the file)";
    return false;
  }
  std::vector<unsigned char> dir;
  if (!ReadAt(f, dirOffset, static_cast<size_t>(dirSize), &dir)) {
    *why = "cannot read the central directory";
    return false;
  }
  size_t p = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (p + 46 > dir.size() || Get32(&dir[p]) != 0x02014B50) {
      *why = "damaged central directory";
      return false;
    }
    const unsigned char* h = &dir[p];
    const size_t n = Get16(h + 28), m = Get16(h + 30), k = Get16(h + 32);
    if (p + 46 + n + m + k > dir.size()) {
      *why = "damaged central directory";
      return false;
    }
    Entry e;
    e.flags = Get16(h + 8);
    e.method = Get16(h + 10);
    e.crc = Get32(h + 16);
    e.compressedSize = Get32(h + 20);
    e.size = Get32(h + 24);
    e.localOffset = Get32(h + 42);
    e.rawName.assign(reinterpret_cast<const char*>(h + 46), n);
    entries->push_back(std::move(e));
    p += 46 + n + m + k;
  }
  return true;
}

// Splits a converted name into its path segments. False for a name that would leave the folder:
// absolute, with a drive letter or any colon (also a Windows stream name), or with a ".."
// segment; either slash separates. Windows drops trailing dots and blanks from a name, so a
// segment of dots and blanks alone (other than ".") is refused as well.
bool SplitName(const NativeString& name, std::vector<NativeString>* segments) {
  segments->clear();
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  NativeString segment;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && name[i] == ':') return false;
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      if (segment.find_first_not_of(NativeString(1, '.') + NativeString(1, ' ')) ==
              NativeString::npos &&
          !segment.empty() && segment != NativeString(1, '.')) {
        return false;
      }
      if (IsWindowsDeviceName(segment.data(), segment.data() + segment.size())) return false;
      if (!segment.empty() && segment != NativeString(1, '.')) segments->push_back(segment);
      segment.clear();
    } else {
      segment += name[i];
    }
  }
  return true;
}

// Copies or inflates the entry's data into out, checking its size and CRC-32.
bool UnpackData(FILE* in, const Entry& e, FILE* out, std::string* why) {
  z_stream z;
  std::memset(&z, 0, sizeof z);
  const bool deflated = e.method == 8;
  if (deflated && inflateInit2(&z, -MAX_WBITS) != Z_OK) {
    *why = "zlib failed to start";
    return false;
  }
  std::vector<unsigned char> inBuf(64 * 1024), outBuf(64 * 1024);
  uint32_t left = e.compressedSize;
  uint64_t written = 0;
  uLong crc = crc32(0, nullptr, 0);
  bool ok = true, streamEnd = !deflated;
  while (ok && left > 0 && !(deflated && streamEnd)) {
    size_t chunk = left < inBuf.size() ? left : inBuf.size();
    if (std::fread(inBuf.data(), 1, chunk, in) != chunk) {
      *why = "archive ends inside the entry's data";
      ok = false;
      break;
    }
    left -= static_cast<uint32_t>(chunk);
    if (!deflated) {
      crc = crc32(crc, inBuf.data(), static_cast<uInt>(chunk));
      written += chunk;
      ok = std::fwrite(inBuf.data(), 1, chunk, out) == chunk;
      if (!ok) *why = "cannot write the file";
      continue;
    }
    z.next_in = inBuf.data();
    z.avail_in = static_cast<uInt>(chunk);
    // Drain the output until inflate leaves room in it, as it may hold output back otherwise.
    do {
      z.next_out = outBuf.data();
      z.avail_out = static_cast<uInt>(outBuf.size());
      int r = inflate(&z, Z_NO_FLUSH);
      if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) {
        *why = "damaged compressed data";
        ok = false;
        break;
      }
      size_t produced = outBuf.size() - z.avail_out;
      crc = crc32(crc, outBuf.data(), static_cast<uInt>(produced));
      written += produced;
      // More than the entry announces: stop before a small entry fills the disk.
      if (written > e.size) {
        *why = "data does not match its size or CRC-32";
        ok = false;
        break;
      }
      if (std::fwrite(outBuf.data(), 1, produced, out) != produced) {
        *why = "cannot write the file";
        ok = false;
      }
      if (r == Z_STREAM_END) streamEnd = true;
    } while (ok && !streamEnd && z.avail_out == 0);
  }
  if (deflated) inflateEnd(&z);
  if (ok && !streamEnd) {
    *why = "compressed data ends early";
    ok = false;
  }
  if (ok && (written != e.size || crc != e.crc)) {
    *why = "data does not match its size or CRC-32";
    ok = false;
  }
  return ok;
}

// Unpacks one entry; false (with the reason) when it was refused or skipped.
bool UnpackEntry(FILE* in, int64_t fileSize, const Entry& e, const NativeString& folder,
                 std::string* why) {
  if (e.rawName.find('\0') != std::string::npos) {
    *why = "refused: the name holds a zero byte";
    return false;
  }
  NativeString name;
  if (!ToNative(e.rawName, (e.flags & 0x0800) != 0, &name)) {
    *why = "the name cannot be converted";
    return false;
  }
  std::vector<NativeString> segments;
  if (!SplitName(name, &segments)) {
    *why = "refused: the name leads outside the destination folder";
    return false;
  }
  const bool isFolder = name.back() == '/' || name.back() == '\\';
  if (segments.empty()) {
    if (!isFolder) *why = "refused: the name names no file";
    return isFolder;  // "./" and the like: nothing to make
  }
  if (e.flags & 0x0001) {
    *why = "skipped: encrypted";
    return false;
  }
  if (!isFolder && e.method != 0 && e.method != 8) {
    *why = "skipped: compression method " + std::to_string(e.method) + " is not supported";
    return false;
  }

  NativeString path = folder;
  const size_t folders = isFolder ? segments.size() : segments.size() - 1;
  for (size_t i = 0; i < folders; ++i) {
    path += kSeparator;
    path += segments[i];
    if (!MakeFolder(path)) {
      *why = "cannot create the folder " + Printable(path);
      return false;
    }
  }
  if (isFolder) return true;
  path += kSeparator;
  path += segments.back();

  std::vector<unsigned char> local;
  if (int64_t{e.localOffset} + 30 > fileSize || !ReadAt(in, e.localOffset, 30, &local) ||
      Get32(local.data()) != 0x04034B50) {
    *why = "damaged: no local header at its offset";
    return false;
  }
  const int64_t dataStart = int64_t{e.localOffset} + 30 + Get16(&local[26]) + Get16(&local[28]);
  if (dataStart + e.compressedSize > fileSize || !SeekTo(in, dataStart)) {
    *why = "damaged: the data runs past the end of the archive";
    return false;
  }
  FILE* out = OpenForWriting(path);
  if (!out) {
    *why = "cannot create the file " + Printable(path);
    return false;
  }
  bool ok = UnpackData(in, e, out, why);
  if (std::fclose(out) != 0 && ok) {
    *why = "cannot write the file";
    ok = false;
  }
  // A half-written file would look like a good one to whoever looks for it.
  if (!ok) RemoveFile(path);
  return ok;
}

int Unpack(const NativeString& archivePath, NativeString folder) {
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  FILE* in = OpenForReading(archivePath);
  if (!in) {
    std::fprintf(stderr, "zip: cannot open %s\n", Printable(archivePath).c_str());
    return 2;
  }
  std::vector<Entry> entries;
  std::string why;
  const bool directoryOk = ReadDirectory(in, &entries, &why);
  if (!directoryOk) {
    std::fprintf(stderr, "zip: %s: %s\n", Printable(archivePath).c_str(), why.c_str());
    std::fclose(in);
    return 2;
  }
  if (!MakeFolder(folder)) {
    std::fprintf(stderr, "zip: cannot create the folder %s\n", Printable(folder).c_str());
    std::fclose(in);
    return 2;
  }
  const int64_t fileSize = SizeOf(in);
  int failed = 0;
  for (const Entry& e : entries) {
    why.clear();
    if (!UnpackEntry(in, fileSize, e, folder, &why)) {
      std::fprintf(stderr, "zip: %s: %s\n", e.rawName.c_str(), why.c_str());
      ++failed;
    }
  }
  std::fclose(in);
  return failed ? 1 : 0;
}

int Usage() {
  std::fprintf(stderr, "usage: zip <archive> <folder>\n");
  return 2;
}

}  // namespace

#ifdef _WIN32
int main() {
  const std::vector<std::wstring> args = CommandLineWords(GetCommandLineW());
  return args.size() == 3 ? Unpack(args[1], args[2]) : Usage();
}
#else
int main(int argc, char** argv) { return argc == 3 ? Unpack(argv[1], argv[2]) : Usage(); }
#endif
