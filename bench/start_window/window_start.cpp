// Starts a program, waits until it shows a window and ends it there. Timed as a whole process, it
// gives a program's start-to-window cost. The program is ended rather than asked to close: under
// Wine a window's orderly end takes seconds of its own, the same for every program.
//   window_start PROGRAM [ARGS...]
#include <windows.h>

#include <cstdio>
#include <string>

#include "runtime/scoped_win.h"

namespace {

struct Search {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK FindShown(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == s->processId && IsWindowVisible(hwnd) && !GetWindow(hwnd, GW_OWNER)) {
    s->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int main() {
  // Everything behind our own name goes to the program as it was given.
  const wchar_t* line = GetCommandLineW();
  bool quoted = false;
  while (*line && (quoted || (*line != L' ' && *line != L'\t'))) {
    if (*line == L'"') quoted = !quoted;
    ++line;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  if (!*line) {
    std::fprintf(stderr, "usage: window_start PROGRAM [ARGS...]\n");
    return 2;
  }
  std::wstring command(line);
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    std::fprintf(stderr, "window_start: cannot start the program (%lu)\n", GetLastError());
    return 1;
  }
  ScopedProcessInfo started;
  started.Attach(pi);
  Search s{pi.dwProcessId, nullptr};
  for (int i = 0; i < 30000 && !s.found; ++i) {
    if (WaitForSingleObject(started.process, 1) == WAIT_OBJECT_0) break;
    EnumWindows(FindShown, reinterpret_cast<LPARAM>(&s));
  }
  TerminateProcess(started.process, 0);
  WaitForSingleObject(started.process, 30000);
  return s.found ? 0 : 1;
}
