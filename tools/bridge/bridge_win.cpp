// bridge.exe: copied as <dir>\<name>.exe, it runs the bash script <dir>\<name>.sh under Wine,
// with every argument that looks like a Windows path turned into a Unix path. It copies the
// script's output to its own stdout and stderr (whatever cmd gave it: console, pipe, file) and
// ends with the script's exit code.
//
// Wine gives a Linux child no handle to wait on, no exit code and no output on a pipe. So the
// child runs under bash with its output going to files and its exit code to a last file; this
// program copies the files to its own handles until that last file appears. The arguments go
// over in a file as well, as UTF-8, so that no code page stands between a Windows path with
// Chinese characters in it and the Linux program.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/scoped_win.h"

namespace {

using UnixNameFn = char*(CDECL*)(LPCWSTR);
using DosNameFn = WCHAR*(CDECL*)(const char*);

UnixNameFn g_unix_name;
DosNameFn g_dos_name;

// Runs the script named first in <base>.args with the arguments after it. The exit code file
// is written in every case and appears whole, by a rename.
const wchar_t kRunner[] =
    L"t=$1; if mapfile -d '' -t a <\"$t.args\"; then "
    L"/bin/bash \"${a[@]}\" </dev/null >\"$t.out\" 2>\"$t.err\"; r=$?; else r=127; fi; "
    L"echo $r >\"$t.part\"; mv \"$t.part\" \"$t.rc\"";

std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr, nullptr);
  return s;
}

std::wstring Wide(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
  return w;
}

// Wine converts only paths whose parent folder exists, so the part of an output path that is
// yet to be made is joined on afterwards.
bool UnixPath(const std::wstring& dos, std::string* unix) {
  static wchar_t full[32768];
  DWORD n = GetFullPathNameW(dos.c_str(), 32768, full, nullptr);
  if (n == 0 || n >= 32768) return false;
  std::wstring path(full);
  std::string tail;
  for (;;) {
    if (char* u = g_unix_name(path.c_str())) {
      *unix = u + tail;
      HeapFree(GetProcessHeap(), 0, u);
      return true;
    }
    size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos || cut + 1 >= path.size()) return false;
    tail = "/" + Utf8(path.substr(cut + 1)) + tail;
    path.resize(cut < 3 ? cut + 1 : cut);  // keep the root's backslash: "C:\"
  }
}

// "C:\x", "C:/x" and relative paths with a backslash in them; not options such as "-f".
bool LooksLikeWindowsPath(const std::wstring& a) {
  if (a.size() >= 3 && iswalpha(a[0]) && a[1] == L':' && (a[2] == L'\\' || a[2] == L'/'))
    return true;
  return !a.empty() && a[0] != L'-' && a.find(L'\\') != std::wstring::npos;
}

// Quotes one argument so that Wine's command-line splitting gives it back unchanged.
std::wstring Quote(const std::wstring& a) {
  if (!a.empty() && a.find_first_of(L" \t\"") == std::wstring::npos) return a;
  std::wstring q = L"\"";
  size_t slashes = 0;
  for (wchar_t c : a) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    q.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    q += c;
  }
  q.append(slashes * 2, L'\\');
  return q + L"\"";
}

bool WriteAll(HANDLE h, const char* p, DWORD n) {
  while (n > 0) {
    DWORD done = 0;
    if (!WriteFile(h, p, n, &done, nullptr) || done == 0) return false;
    p += done;
    n -= done;
  }
  return true;
}

// Copies what has been added to one output file since the last call; the file is opened once
// it exists.
class Follower {
 public:
  Follower(std::wstring path, HANDLE out) : path_(std::move(path)), out_(out) {}
  void Copy() {
    if (!file_.IsValid())
      file_.Attach(CreateFileW(path_.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
    if (!file_.IsValid()) return;
    char buf[65536];
    DWORD n = 0;
    while (ReadFile(file_, buf, sizeof buf, &n, nullptr) && n > 0) {
      // No output handle (started hidden without one): the output is dropped.
      if (out_ && out_ != INVALID_HANDLE_VALUE) WriteAll(out_, buf, n);
    }
  }

 private:
  std::wstring path_;
  HANDLE out_;
  ScopedHandle file_;
};

bool WriteArgs(const std::wstring& path, const std::vector<std::string>& args) {
  std::string all;
  for (const std::string& a : args) all.append(a).push_back('\0');
  ScopedHandle h(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  return h.IsValid() && WriteAll(h, all.data(), static_cast<DWORD>(all.size()));
}

int Fail(int code, const wchar_t* what, const std::wstring& detail) {
  fwprintf(stderr, L"bridge: %ls %ls\n", what, detail.c_str());
  return code;
}

// <dir>\<name>.sh for this program's <dir>\<name>.exe.
std::wstring ScriptBesideSelf() {
  static wchar_t self[32768];
  DWORD len = GetModuleFileNameW(nullptr, self, 32768);
  std::wstring script(self, len);
  size_t dot = script.find_last_of(L'.');
  if (dot == std::wstring::npos || dot < script.find_last_of(L"\\/") + 1) dot = script.size();
  return script.replace(dot, std::wstring::npos, L".sh");
}

// The script's Unix path, then this program's arguments with the Windows paths converted.
bool ScriptArgs(const std::wstring& script, std::vector<std::string>* args) {
  args->assign(1, {});
  if (!UnixPath(script, &(*args)[0])) return false;
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; i < argc; ++i) {
    std::string unix;
    if (LooksLikeWindowsPath(argv[i]) && UnixPath(argv[i], &unix))
      args->push_back(unix);
    else
      args->push_back(Utf8(argv[i]));
  }
  LocalFree(argv);
  return true;
}

int ReadExitCode(const std::wstring& path) {
  char text[16] = {};
  DWORD n = 0;
  ScopedHandle h(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!h.IsValid()) return 127;
  ReadFile(h, text, sizeof text - 1, &n, nullptr);
  return atoi(text);
}

// Starts bash on the runner and copies the output files until the exit code file appears.
int RunAndFollow(const std::wstring& base) {
  std::string unixBase;
  WCHAR* bash = g_dos_name("/bin/bash");
  if (!bash) return Fail(127, L"missing", L"/bin/bash");
  if (!UnixPath(base, &unixBase)) return Fail(127, L"cannot convert", base);
  std::wstring cmd = Quote(bash) + L" -c " + Quote(kRunner) + L" bridge " + Quote(Wide(unixBase));
  HeapFree(GetProcessHeap(), 0, bash);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return Fail(127, L"cannot start", cmd);
  ScopedProcessInfo{pi};  // closed at once: the child is followed through its files

  const std::wstring rcFile = base + L".rc";
  Follower out(base + L".out", GetStdHandle(STD_OUTPUT_HANDLE));
  Follower err(base + L".err", GetStdHandle(STD_ERROR_HANDLE));
  DWORD pause = 1;
  for (;;) {
    // Look for the exit code first: the output is complete once it is there.
    bool ended = GetFileAttributesW(rcFile.c_str()) != INVALID_FILE_ATTRIBUTES;
    out.Copy();
    err.Copy();
    if (ended) return ReadExitCode(rcFile);
    Sleep(pause);
    if (pause < 16) pause *= 2;
  }
}

int Run() {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  g_unix_name = reinterpret_cast<UnixNameFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")));
  g_dos_name = reinterpret_cast<DosNameFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")));
  if (!g_unix_name || !g_dos_name) return Fail(126, L"needs Wine", L"");

  const std::wstring script = ScriptBesideSelf();
  if (GetFileAttributesW(script.c_str()) == INVALID_FILE_ATTRIBUTES)
    return Fail(127, L"missing", script);
  std::vector<std::string> args;
  if (!ScriptArgs(script, &args)) return Fail(127, L"cannot convert", script);

  wchar_t dir[MAX_PATH], name[MAX_PATH];
  if (!GetTempPathW(MAX_PATH, dir) || !GetTempFileNameW(dir, L"qvb", 0, name))
    return Fail(127, L"no temporary file in", dir);
  const std::wstring base = name;
  int rc = WriteArgs(base + L".args", args) ? RunAndFollow(base)
                                            : Fail(127, L"cannot write", base + L".args");
  for (const wchar_t* suffix : {L"", L".args", L".out", L".err", L".rc"})
    DeleteFileW((base + suffix).c_str());
  return rc;
}

}  // namespace

int main() { return Run(); }
