// File operations over POSIX descriptors, for the host build. Paths are used byte for byte;
// sharing modes have no counterpart here and are ignored.
#include "runtime/files.h"
#include "runtime/resize_internal.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <map>

namespace {

// File number -> descriptor. Numbers are handed out in rising order and not reused, so a number
// closed twice (a shared one) can never hit a file opened later.
std::map<int, int>& OpenFiles() {
  static std::map<int, int> files;
  return files;
}
int g_nextNumber = 1;
uint64_t g_bytesRead = 0;

int DescriptorOf(int file) {
  auto& files = OpenFiles();
  auto it = files.find(file);
  return it == files.end() ? -1 : it->second;
}

int NewNumber(int fd) {
  auto& files = OpenFiles();
  while (g_nextNumber == 0 || files.count(g_nextNumber)) {
    g_nextNumber = g_nextNumber == INT_MAX ? 1 : g_nextNumber + 1;
  }
  int number = g_nextNumber;
  g_nextNumber = g_nextNumber == INT_MAX ? 1 : g_nextNumber + 1;
  files[number] = fd;
  return number;
}

bool WriteAll(int fd, const unsigned char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

int FileOpen(const Text& path, FileAccess access, FileShare) {
  if (path.empty()) return 0;
  int flags = access == FileAccess::Read    ? O_RDONLY
              : access == FileAccess::Write ? O_WRONLY
                                            : O_RDWR;
  int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st;
  // Windows cannot open a folder as a file either.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return 0;
  }
  return NewNumber(fd);
}

int32_t FileLength(int file) {
  int fd = DescriptorOf(file);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return 0;
  return st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
}

bool FileSeek(int file, int32_t offset, SeekFrom from) {
  int fd = DescriptorOf(file);
  if (fd < 0) return false;
  return lseek(fd, offset, from == SeekFrom::Start ? SEEK_SET : SEEK_END) >= 0;
}

Bytes FileRead(int file, int32_t count) {
  Bytes out;
  int fd = DescriptorOf(file);
  if (fd < 0 || count <= 0) return out;
  // Never allocate more than the file can still give, whatever count a damaged header asks for.
  struct stat st;
  off_t pos = lseek(fd, 0, SEEK_CUR);
  if (fstat(fd, &st) != 0 || pos < 0 || pos >= st.st_size) return out;
  off_t left = st.st_size - pos;
  if (!ResizeOrEmpty(&out, left < count ? static_cast<size_t>(left) : static_cast<size_t>(count))) {
    return out;
  }
  size_t got = 0;
  while (got < out.size()) {
    ssize_t r = read(fd, out.data() + got, out.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      got = 0;  // a failed read gives nothing, as if the file ended here
      break;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  out.resize(got);
  g_bytesRead += got;
  return out;
}

void FileClose(int file) {
  auto& files = OpenFiles();
  auto it = files.find(file);
  if (it == files.end()) return;
  close(it->second);
  files.erase(it);
}

uint64_t FileBytesReadTotal() { return g_bytesRead; }

bool FileExists(const Text& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool FileReadAll(const Text& path, Bytes* out) {
  out->clear();
  int file = FileOpen(path, FileAccess::Read, FileShare::ReadWrite);
  if (file == 0) return false;
  int fd = DescriptorOf(file);
  struct stat st;
  bool ok = fstat(fd, &st) == 0;
  if (ok) {
    ok = ResizeOrEmpty(out, static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < out->size()) {
      ssize_t r = read(fd, out->data() + got, out->size() - got);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    ok = got == out->size();
    if (!ok) out->clear();
  }
  FileClose(file);
  return ok;
}

bool FileWriteBlocks(const Text& path, std::initializer_list<const Bytes*> blocks) {
  if (path.empty()) return false;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = true;
  for (const Bytes* b : blocks) {
    if (b && !b->empty() && !WriteAll(fd, b->data(), b->size())) {
      ok = false;
      break;
    }
  }
  if (close(fd) != 0) ok = false;
  return ok;
}

bool FileDelete(const Text& path) {
  struct stat st;
  if (path.empty() || lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return unlink(path.c_str()) == 0;
}

namespace {
int RemoveOne(const char* path, const struct stat*, int, struct FTW*) {
  return remove(path) == 0 ? 0 : -1;
}
}  // namespace

bool FolderDeleteAll(const Text& path) {
  struct stat st;
  if (path.empty() || lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // Depth first, without following links: a link inside is removed, not what it points at.
  return nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

bool FolderCreate(const Text& path) { return !path.empty() && mkdir(path.c_str(), 0777) == 0; }

bool FolderWritable(const Text& path) {
  if (path.empty()) return false;
  static unsigned probes = 0;
  for (int tries = 0; tries < 16; ++tries) {
    const Text name =
        path + "/.qvapk-probe-" + std::to_string(getpid()) + "-" + std::to_string(++probes);
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
      unlink(name.c_str());
      close(fd);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}
