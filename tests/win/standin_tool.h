// Stand-in tools for the Windows tests. The test program, copied as <dir>\<name>.exe, runs the
// batch file <dir>\<name>.bat with the arguments it was given and ends with its exit code. So
// the code under test finds an .exe where it looks for one (apk\aapt.exe, adb\adb.exe,
// zip\zip.exe), and the test decides exactly what that tool prints and does.
#pragma once

#include <windows.h>

#include <string>

#include "runtime/gbk.h"
#include "runtime/scoped_win.h"
#include "runtime/text.h"

namespace standin {

inline std::wstring SelfPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// The command line after the program name, as the system gave it.
inline std::wstring ArgumentsOfThisProcess() {
  const wchar_t* p = GetCommandLineW();
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

// Appends the arguments this process was given, as GBK and with a line end, to a file.
inline void RecordArguments(const std::wstring& file) {
  ScopedHandle h(CreateFileW(file.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.IsValid()) return;
  Text line = GbkFromWide(ArgumentsOfThisProcess()) + "\r\n";
  DWORD written = 0;
  WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// Runs before main: when a batch file of this program's own name lies beside it, this process
// is a stand-in and never reaches the tests. A file <name>.args instead makes it a recorder: it
// appends its arguments, exactly as given, to that file and ends.
inline bool RunAsStandInIfCopied() {
  std::wstring bat = SelfPath();
  size_t dot = bat.find_last_of(L'.');
  if (dot == std::wstring::npos) return false;
  const std::wstring args = bat.substr(0, dot) + L".args";
  if (GetFileAttributesW(args.c_str()) != INVALID_FILE_ATTRIBUTES) {
    RecordArguments(args);
    ExitProcess(0);
  }
  bat = bat.substr(0, dot) + L".bat";
  if (GetFileAttributesW(bat.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  std::wstring line = L"cmd.exe /c \"\"" + bat + L"\" " + ArgumentsOfThisProcess() + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi = {};
  DWORD code = 9009;
  if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    ScopedProcessInfo child;
    child.Attach(pi);
    WaitForSingleObject(child.process, INFINITE);
    GetExitCodeProcess(child.process, &code);
  }
  ExitProcess(code);
}

inline const bool kStandInChecked = RunAsStandInIfCopied();

// Puts a stand-in at exe (a full path ending in .exe) that runs the given batch text.
inline bool Install(const Text& exe, const Text& batchText) {
  std::wstring wexe = WideFromGbk(exe);
  std::wstring wbat = wexe.substr(0, wexe.size() - 4) + L".bat";
  if (!CopyFileW(SelfPath().c_str(), wexe.c_str(), FALSE)) return false;
  ScopedHandle h(CreateFileW(wbat.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.IsValid()) return false;
  DWORD written = 0;
  return WriteFile(h, batchText.data(), static_cast<DWORD>(batchText.size()), &written, nullptr) &&
         written == batchText.size();
}

// Puts a recorder at exe (a full path ending in .exe); what it is started with collects in
// ArgumentsFile(exe).
inline Text ArgumentsFile(const Text& exe) { return exe.substr(0, exe.size() - 4) + ".args"; }
inline bool InstallRecorder(const Text& exe) {
  std::wstring wexe = WideFromGbk(exe);
  if (!CopyFileW(SelfPath().c_str(), wexe.c_str(), FALSE)) return false;
  ScopedHandle h(CreateFileW(WideFromGbk(ArgumentsFile(exe)).c_str(), GENERIC_WRITE, 0, nullptr,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return h.IsValid();
}

}  // namespace standin
