/*
 * Holds the shared state and helpers of the Windows tests: recording message boxes, resetting the
 * application's globals, temporary folders, the program folder, a folder made unwritable under
 * Wine, polling, and small file and registry reads. RecordBoxes installs RecordBox as the
 * message-box observer, so boxes land in g_boxes until the observer is cleared. BeginAppTest and
 * EndAppTest bracket a test with that observer and with ResetAppGlobals. WaitFor is the polling
 * loop under SetImmutable and ReadTextFileWithLines. ProgramFolder and UnwritableFolder undo what
 * they set when they are destroyed.
 */
#include "tests/win/support/test_support.h"

#include <windows.h>

#include "app/globals.h"
#include "runner/console_runner.h"
#include "runtime/files.h"
#include "runtime/gbk.h"
#include "runtime/msgbox.h"
#include "runtime/platform.h"
#include "runtime/scoped_win.h"

// Emptied only by RecordBoxes; RecordBox only appends.
std::vector<Box> g_boxes;

void RecordBox(const Text& text, const Text& caption) { g_boxes.emplace_back(text, caption); }

void RecordBoxes() {
  g_boxes.clear();
  SetMessageBoxObserver(RecordBox);
}

void ResetAppGlobals() {
  CommandLineArgs.clear();
  CurrentApk = ApkInfo();
  Devices = DeviceInfo();
  ApkLoaded = false;
  InstallLog.clear();
}

void BeginAppTest() {
  RecordBoxes();
  ResetAppGlobals();
  RunnerReceiver = nullptr;
}

void EndAppTest() {
  SetMessageBoxObserver(nullptr);
  RunnerReceiver = nullptr;
  ResetAppGlobals();
}

// "/build/tool" becomes "Z:\build\tool". A path that does not start with '/' keeps its drive and
// only has its slashes turned.
Text WinPathFromHost(const char* hostPath) {
  Text path = hostPath;
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

Text ToolDir() { return WinPathFromHost(QVAPK_TOOL_DIR); }
Text TestBinDir() { return WinPathFromHost(QVAPK_TESTBIN_DIR); }

Text MakeTempDir(const Text& name) {
  static int counter = 0;
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  // The process id and a counter raised on each call keep two calls of one run apart even with the
  // same name, for example "…qvapk-test-1234-3-start tool".
  Text dir = GbkFromWide(base) + "qvapk-test-" + TextFromInt(GetCurrentProcessId()) + "-" +
             TextFromInt(++counter) + "-" + name;
  // Removes what an earlier run with the same process id left at that path, so the folder starts
  // empty.
  FolderDeleteAll(dir);
  CreateDirectoryW(WideFromGbk(dir).c_str(), nullptr);
  return dir;
}

std::wstring UserClassDefault(const std::wstring& key) {
  const std::wstring missing = L"<missing>";
  ScopedRegKey h;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, (L"Software\\Classes\\" + key).c_str(), 0, KEY_QUERY_VALUE,
                    h.Receive()) != ERROR_SUCCESS) {
    return missing;
  }
  wchar_t buf[2048] = {};
  // One wchar_t short of the buffer, so the value read always keeps a zero character after it.
  DWORD size = sizeof buf - sizeof(wchar_t), type = 0;
  LONG r = RegQueryValueExW(h, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  if (r != ERROR_SUCCESS || type != REG_SZ) return missing;
  // Stored with its terminating zero, which the size counts.
  std::wstring value(buf, size / sizeof(wchar_t));
  // A stored "abc" gives a size of 8 bytes and 4 characters, the last one zero, so "abc" comes
  // back. A size of 0 counts as unterminated.
  if (value.empty() || value.back() != L'\0') return L"<unterminated>";
  value.pop_back();
  return value;
}

TextList FilesMatching(const Text& dir, const Text& pattern) {
  TextList names;
  WIN32_FIND_DATAW found;
  // FindFirstFileW also lists folders, and "." and ".." when the pattern matches them; names come
  // in the order the system gives.
  ScopedFindHandle h(FindFirstFileW(WideFromGbk(dir + "\\" + pattern).c_str(), &found));
  if (!h.IsValid()) return names;
  do {
    names.push_back(GbkFromWide(found.cFileName));
  } while (FindNextFileW(h, &found));
  return names;
}

ProgramFolder::~ProgramFolder() {
  // The old current directory comes back first, because the folder cannot be deleted while it is
  // the current directory.
  if (!saved_cwd_.empty()) SetCurrentDirectoryW(saved_cwd_.c_str());
  if (made_) FolderDeleteAll(dir_);
}

bool ProgramFolder::Make(const Text& name) { return Enter(MakeTempDir(name), true); }

bool ProgramFolder::Use(const Text& dir) { return Enter(dir, false); }

bool ProgramFolder::Enter(const Text& dir, bool made) {
  // Only a folder that this object made is deleted when another is entered; a folder given to Use
  // stays.
  const Text old = made_ ? dir_ : Text();
  dir_ = dir;
  made_ = made;
  OverrideProgramDirForTests(dir);
  RunDir = dir;
  wchar_t cwd[MAX_PATH];
  // Saved only on the first Enter, so the destructor returns to the directory from before any Make
  // or Use.
  if (saved_cwd_.empty() && GetCurrentDirectoryW(MAX_PATH, cwd)) saved_cwd_ = cwd;
  // dir_, the program directory and RunDir are set even when this fails.
  const bool entered = SetCurrentDir(dir);
  // The folder made before goes once it is no longer the current directory.
  if (!old.empty()) FolderDeleteAll(old);
  return entered;
}

namespace {

// Runs chattr on a folder and waits until a subfolder can (writable) or cannot be made in it.
// Wine starts a Linux program without a handle that tells when it ends: the folder shows it.
bool SetImmutable(const Text& dir, bool immutable) {
  using UnixName = char*(CDECL*)(const wchar_t*);
  // The export is looked up at run time; without it (not under Wine) the function gives false.
  const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) return false;
  char* name = unixName(WideFromGbk(dir).c_str());
  if (!name) return false;
  // The Linux name is UTF-8.
  wchar_t wide[MAX_PATH * 4] = {};
  const bool converted = MultiByteToWideChar(CP_UTF8, 0, name, -1, wide, MAX_PATH * 4) != 0;
  // The Unix name is freed from the process heap as soon as it has been converted.
  HeapFree(GetProcessHeap(), 0, name);
  if (!converted) return false;
  std::wstring line =
      L"Z:\\usr\\bin\\chattr " + std::wstring(immutable ? L"+i" : L"-i") + L" \"" + wide + L"\"";
  ScopedProcessInfo chattr;
  if (!StartWithoutWindow(line, &chattr)) return false;
  const std::wstring probe = WideFromGbk(dir + "\\immutable-probe");
  return WaitFor(
      [&] {
        const bool made = CreateDirectoryW(probe.c_str(), nullptr) != 0;
        if (made) RemoveDirectoryW(probe.c_str());
        // For +i, waits until the probe folder can no longer be made; for -i, until it can. The
        // limit is 10 s.
        return made != immutable;
      },
      10);
}

}  // namespace

// Taken by value because CreateProcessW may write into the command line.
bool StartWithoutWindow(std::wstring commandLine, ScopedProcessInfo* started) {
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &si, &pi)) {
    return false;
  }
  started->Attach(pi);
  return true;
}

UnwritableFolder::UnwritableFolder(const Text& dir) : dir_(dir) { made_ = SetImmutable(dir, true); }

// Clears the flag even when the constructor could not set it.
UnwritableFolder::~UnwritableFolder() { SetImmutable(dir_, false); }

bool WaitFor(const std::function<bool()>& condition, double seconds) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
  // The condition is checked first, so one that already holds returns true without sleeping. After
  // the deadline it is checked once more: with 0.25 s, the checks fall at about 0, 100, 200 and
  // 300 ms, and then false comes back.
  while (!condition()) {
    if (GetTickCount64() > end) return false;
    Sleep(100);
  }
  return true;
}

Text ReadTextFileWithLines(const Text& path, size_t lines) {
  Text text;
  WaitFor(
      [&] {
        text = ReadTextFile(path);
        size_t n = 0;
        // Counts "\r\n" pairs; after the time limit the text comes back with fewer lines than
        // asked for.
        for (size_t p = text.find("\r\n"); p != Text::npos; p = text.find("\r\n", p + 2)) ++n;
        return n >= lines;
      },
      10);
  return text;
}

bool WriteTextFile(const Text& path, const Text& bytes) {
  Bytes b = BytesFromText(bytes);
  return FileWriteBlocks(path, {&b});
}

Text ReadTextFile(const Text& path) {
  Bytes b;
  // A file that cannot be read gives an empty text, the same as an empty file.
  return FileReadAll(path, &b) ? TextFromBytes(b) : Text();
}

bool CopyFileTo(const Text& from, const Text& to) {
  return CopyFileW(WideFromGbk(from).c_str(), WideFromGbk(to).c_str(), FALSE) != 0;
}

std::wstring ShortPathOf(const std::wstring& path) {
  wchar_t buf[MAX_PATH] = {};
  DWORD n = GetShortPathNameW(path.c_str(), buf, MAX_PATH);
  // A result of MAX_PATH or more is the size needed for a buffer too small, so it gives an empty
  // string, as does a failure (0).
  return n > 0 && n < MAX_PATH ? std::wstring(buf, n) : std::wstring();
}
