#include <windows.h>
#include <shellapi.h>

#include <vector>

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

namespace {

// The short form of a path (8.3 names), in GBK. False when the system gives none or when it too
// holds a character that GBK lacks.
bool ShortPathInGbk(const std::wstring& path, Text* out) {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetShortPathNameW(path.c_str(), &buf[0], static_cast<DWORD>(buf.size()));
    if (n == 0) return false;
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    buf.resize(n);
  }
  bool lost = false;
  Text gbk = GbkFromWideMarkingLost(buf, &lost);
  if (lost || gbk.empty()) return false;
  *out = gbk;
  return true;
}

// A path from the system in GBK: as it is where GBK holds it, else its short form where that
// converts whole, else with "?" for each character that was lost.
Text PathInGbk(const std::wstring& path) {
  bool lost = false;
  Text gbk = GbkFromWideMarkingLost(path, &lost);
  if (lost) ShortPathInGbk(path, &gbk);
  return gbk;
}

}  // namespace

Text ProgramPath() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, &buf[0], static_cast<DWORD>(buf.size()));
    if (n == 0) return Text();
    if (n < buf.size()) {
      buf.resize(n);
      return PathInGbk(buf);
    }
    buf.resize(buf.size() * 2);
  }
}

bool SetCurrentDir(const Text& dir) {
  // "C:" alone would mean the drive's current directory, not its root.
  Text d = (dir.size() == 2 && dir[1] == ':') ? dir + "\\" : dir;
  return SetCurrentDirectoryW(WideFromGbk(d).c_str()) != 0;
}

Text ProcessCommandLine() {
  const std::wstring wide = GetCommandLineW();
  bool lost = false;
  Text line = GbkFromWideMarkingLost(wide, &lost);
  if (!lost) return line;

  // Character by character, noting where in the wide line each GBK character begins, so that an
  // argument found in the GBK line can be had from the wide one.
  line.clear();
  std::vector<size_t> wideAt;  // per byte of line: its character's place in wide, or npos
  std::vector<bool> lostAt;    // per byte of line: whether its character was lost
  for (size_t i = 0; i < wide.size();) {
    const size_t n =
        (IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() && IS_LOW_SURROGATE(wide[i + 1])) ? 2
                                                                                             : 1;
    bool lostOne = false;
    const Text one = GbkFromWideMarkingLost(wide.substr(i, n), &lostOne);
    for (size_t k = 0; k < one.size(); ++k) {
      wideAt.push_back(k == 0 ? i : std::wstring::npos);
      lostAt.push_back(lostOne);
    }
    line += one;
    i += n;
  }
  wideAt.push_back(wide.size());

  // An argument that lost characters becomes its short form, from the last one back so that the
  // places of those before it stay. A short name holds no blank and no quote, which the check
  // with the same splitting confirms: the line splits as before.
  const std::vector<TextSpan> spans = CommandLineArgumentSpans(line);
  for (size_t s = spans.size(); s-- > 0;) {
    const TextSpan& span = spans[s];
    const size_t from = wideAt[span.begin], to = wideAt[span.begin + span.size];
    if (from == std::wstring::npos || to == std::wstring::npos) continue;
    bool argumentLost = false;
    for (size_t k = span.begin; k < span.begin + span.size; ++k) argumentLost |= lostAt[k];
    Text shortPath;
    if (!argumentLost || !ShortPathInGbk(wide.substr(from, to - from), &shortPath)) continue;
    if (SplitCommandLine("x " + shortPath + " x") != TextList{shortPath, "x"}) continue;
    line.replace(span.begin, span.size, shortPath);
  }
  return line;
}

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
