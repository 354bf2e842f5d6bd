// File operations over Win32 handles. GBK paths become UTF-16 at this boundary, so names with
// Chinese characters work whatever the system's ANSI code page is.
#include "runtime/files.h"
#include "runtime/resize_internal.h"

#include <windows.h>

#include <climits>
#include <map>
#include <string>
#include <utility>

#include "runtime/gbk.h"
#include "runtime/scoped_win.h"

namespace {

// File number -> handle, which the entry owns. Numbers are handed out in rising order and not
// reused, so a number closed twice (a shared one) can never hit a file opened later.
std::map<int, ScopedHandle>& OpenFiles() {
  static std::map<int, ScopedHandle> files;
  return files;
}
int g_nextNumber = 1;
uint64_t g_bytesRead = 0;

HANDLE HandleOf(int file) {
  auto& files = OpenFiles();
  auto it = files.find(file);
  return it == files.end() ? INVALID_HANDLE_VALUE : it->second.Get();
}

int NewNumber(ScopedHandle h) {
  auto& files = OpenFiles();
  while (g_nextNumber == 0 || files.count(g_nextNumber)) {
    g_nextNumber = g_nextNumber == INT_MAX ? 1 : g_nextNumber + 1;
  }
  int number = g_nextNumber;
  g_nextNumber = g_nextNumber == INT_MAX ? 1 : g_nextNumber + 1;
  files[number] = std::move(h);
  return number;
}

DWORD AccessFlags(FileAccess access) {
  switch (access) {
    case FileAccess::Read: return GENERIC_READ;
    case FileAccess::Write: return GENERIC_WRITE;
    default: return GENERIC_READ | GENERIC_WRITE;
  }
}

DWORD ShareFlags(FileShare share) {
  switch (share) {
    case FileShare::Read: return FILE_SHARE_READ;
    case FileShare::Write: return FILE_SHARE_WRITE;
    case FileShare::ReadWrite: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default: return 0;
  }
}

// Reads exactly n bytes unless the file ends or the read fails; gives the count read, or -1.
long long ReadInto(HANDLE h, unsigned char* p, size_t n) {
  size_t got = 0;
  while (got < n) {
    DWORD chunk = n - got > 0x10000000 ? 0x10000000 : static_cast<DWORD>(n - got);
    DWORD r = 0;
    if (!ReadFile(h, p + got, chunk, &r, nullptr)) return -1;
    if (r == 0) break;
    got += r;
  }
  return static_cast<long long>(got);
}

bool DeleteTree(const std::wstring& dir);

// Deletes what a folder holds. The search is closed on return, before the folder itself goes.
void DeleteContents(const std::wstring& dir) {
  WIN32_FIND_DATAW fd;
  ScopedFindHandle find(FindFirstFileW((dir + L"\\*").c_str(), &fd));
  if (!find.IsValid()) return;
  do {
    std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    std::wstring path = dir + L"\\" + name;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
      SetFileAttributesW(path.c_str(), fd.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
    }
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A junction is removed itself; what it points at is left alone.
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        RemoveDirectoryW(path.c_str());
      } else {
        DeleteTree(path);
      }
    } else {
      DeleteFileW(path.c_str());
    }
  } while (FindNextFileW(find, &fd));
}

bool DeleteTree(const std::wstring& dir) {
  DeleteContents(dir);
  return RemoveDirectoryW(dir.c_str()) != 0;
}

}  // namespace

int FileOpen(const Text& path, FileAccess access, FileShare share) {
  if (path.empty()) return 0;
  ScopedHandle h(CreateFileW(WideFromGbk(path).c_str(), AccessFlags(access), ShareFlags(share),
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.IsValid()) return 0;
  return NewNumber(std::move(h));
}

int32_t FileLength(int file) {
  HANDLE h = HandleOf(file);
  LARGE_INTEGER size;
  if (h == INVALID_HANDLE_VALUE || !GetFileSizeEx(h, &size)) return 0;
  return size.QuadPart > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size.QuadPart);
}

bool FileSeek(int file, int32_t offset, SeekFrom from) {
  HANDLE h = HandleOf(file);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER move;
  move.QuadPart = offset;
  // The system refuses a position before the start (ERROR_NEGATIVE_SEEK) and keeps the old one.
  return SetFilePointerEx(h, move, nullptr, from == SeekFrom::Start ? FILE_BEGIN : FILE_END) != 0;
}

Bytes FileRead(int file, int32_t count) {
  Bytes out;
  HANDLE h = HandleOf(file);
  if (h == INVALID_HANDLE_VALUE || count <= 0) return out;
  // Never allocate more than the file can still give, whatever count a damaged header asks for.
  LARGE_INTEGER zero, pos, size;
  zero.QuadPart = 0;
  if (!SetFilePointerEx(h, zero, &pos, FILE_CURRENT) || !GetFileSizeEx(h, &size) ||
      pos.QuadPart >= size.QuadPart) {
    return out;
  }
  long long left = size.QuadPart - pos.QuadPart;
  if (!ResizeOrEmpty(&out, left < count ? static_cast<size_t>(left) : static_cast<size_t>(count))) {
    return out;
  }
  long long got = ReadInto(h, out.data(), out.size());
  out.resize(got < 0 ? 0 : static_cast<size_t>(got));
  g_bytesRead += out.size();
  return out;
}

void FileClose(int file) {
  auto& files = OpenFiles();
  auto it = files.find(file);
  if (it == files.end()) return;
  files.erase(it);
}

uint64_t FileBytesReadTotal() { return g_bytesRead; }

bool FileExists(const Text& path) {
  return !path.empty() && GetFileAttributesW(WideFromGbk(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool FileReadAll(const Text& path, Bytes* out) {
  out->clear();
  if (path.empty()) return false;
  ScopedHandle h(CreateFileW(WideFromGbk(path).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.IsValid()) return false;
  LARGE_INTEGER size;
  bool ok = GetFileSizeEx(h, &size) != 0 && size.QuadPart <= INT32_MAX;
  if (ok) {
    ok = ResizeOrEmpty(out, static_cast<size_t>(size.QuadPart)) &&
         ReadInto(h, out->data(), out->size()) == static_cast<long long>(out->size());
    if (!ok) out->clear();
  }
  return ok;
}

bool FileWriteBlocks(const Text& path, std::initializer_list<const Bytes*> blocks) {
  if (path.empty()) return false;
  ScopedHandle h(CreateFileW(WideFromGbk(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.IsValid()) return false;
  bool ok = true;
  for (const Bytes* b : blocks) {
    if (!b || b->empty()) continue;
    size_t done = 0;
    while (ok && done < b->size()) {
      size_t left = b->size() - done;
      DWORD chunk = left > 0x10000000 ? 0x10000000 : static_cast<DWORD>(left);
      DWORD written = 0;
      ok = WriteFile(h, b->data() + done, chunk, &written, nullptr) && written == chunk;
      done += written;
    }
    if (!ok) break;
  }
  // The close counts too: data the system held back can fail to be written then.
  if (!h.Close()) ok = false;
  return ok;
}

bool FileDelete(const Text& path) {
  return !path.empty() && DeleteFileW(WideFromGbk(path).c_str()) != 0;
}

bool FolderDeleteAll(const Text& path) {
  if (path.empty()) return false;
  std::wstring dir = WideFromGbk(path);
  while (dir.size() > 1 && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
  DWORD attr = GetFileAttributesW(dir.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY)) return false;
  // A junction goes, not what it points to.
  if (attr & FILE_ATTRIBUTE_REPARSE_POINT) return RemoveDirectoryW(dir.c_str()) != 0;
  return DeleteTree(dir);
}

bool FolderCreate(const Text& path) {
  return !path.empty() && CreateDirectoryW(WideFromGbk(path).c_str(), nullptr) != 0;
}

bool FolderWritable(const Text& path) {
  if (path.empty()) return false;
  static unsigned probes = 0;
  const std::wstring dir = WideFromGbk(path);
  // The name holds the process id: copies started at the same moment each make their own. One
  // left by an ended process of the same id is passed over.
  for (int tries = 0; tries < 16; ++tries) {
    const std::wstring name = dir + L"\\.qvapk-probe-" + std::to_wstring(GetCurrentProcessId()) +
                              L"-" + std::to_wstring(++probes);
    ScopedHandle probe(CreateFileW(
        name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (probe.IsValid()) return true;
    if (GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}
