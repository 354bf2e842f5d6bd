#include <windows.h>
#include <shellapi.h>

#include "runtime/gbk.h"
#include "runtime/platform.h"
#include "runtime/scoped_win.h"

void ProcessPendingMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    if (msg.message == WM_QUIT) return;  // left in the queue for the message loop
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

int PlatformKind() {
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExW(&info)) return 0;
#pragma GCC diagnostic pop
  switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s: return 1;
    case VER_PLATFORM_WIN32_WINDOWS: return 2;
    case VER_PLATFORM_WIN32_NT: return 3;
    default: return 0;
  }
}

Text ProgramPath() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, &buf[0], static_cast<DWORD>(buf.size()));
    if (n == 0) return Text();
    if (n < buf.size()) {
      buf.resize(n);
      return GbkFromWide(buf);
    }
    buf.resize(buf.size() * 2);
  }
}

bool SetCurrentDir(const Text& dir) {
  // "C:" alone would mean the drive's current directory, not its root.
  Text d = (dir.size() == 2 && dir[1] == ':') ? dir + "\\" : dir;
  return SetCurrentDirectoryW(WideFromGbk(d).c_str()) != 0;
}

Text ProcessCommandLine() { return GbkFromWide(GetCommandLineW()); }

bool StartProgramHidden(const Text& program, const Text& commandLine, bool wait) {
  std::wstring file = WideFromGbk(program);
  std::wstring line = WideFromGbk(commandLine);
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(file.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return false;
  }
  const ScopedProcessInfo started(pi);
  if (wait) {
    WaitForSingleObject(started.process, INFINITE);
  } else {
    WaitForInputIdle(started.process, 1000);  // a console program has no input queue: no wait
  }
  return true;
}

bool RegistryWrite(RegistryRoot root, const Text& keyAndName, const Text& value) {
  int cut = TextFindLastByte(keyAndName, '\\');
  Text key = cut < 0 ? Text() : TextPiece(keyAndName, 1, cut - 1);
  Text name = cut < 0 ? keyAndName : TextFrom(keyAndName, cut + 1);
  ScopedRegKey h;
  HKEY base = root == RegistryRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT;
  if (RegCreateKeyExW(base, WideFromGbk(key).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      h.Receive(), nullptr) != ERROR_SUCCESS) {
    return false;
  }
  std::wstring v = WideFromGbk(value);
  std::wstring n = WideFromGbk(name);
  LONG r = RegSetValueExW(h, n.empty() ? nullptr : n.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(v.c_str()),
                          static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t)));
  return r == ERROR_SUCCESS;
}

bool ShellOpen(const Text& what) {
  HINSTANCE r =
      ShellExecuteW(nullptr, L"open", WideFromGbk(what).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(r) > 32;
}
