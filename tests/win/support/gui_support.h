// Helpers for the tests that need a display.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/scoped_win.h"
#include "runtime/text.h"

// Dispatches window messages for a while. Quit messages (the last window's going posts one) are
// dropped, so the windows of later tests still get their messages.
void PumpMessagesFor(DWORD ms);

// A program started for a test from a whole command line, its window shown as usual. When this
// goes, the process is ended if it still runs.
class StartedProgram {
 public:
  explicit StartedProgram(const std::wstring& commandLine);
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  bool Started() const { return process_.process.IsValid(); }
  DWORD Pid() const { return process_.processId; }
  HANDLE Process() const { return process_.process; }

 private:
  ScopedProcessInfo process_;
};

// Another process (testchild) that takes the lock of a folder's working files and keeps it for
// holdMs, then ends without letting go; it is ended earlier when this goes.
class FolderLockHolder {
 public:
  FolderLockHolder(const Text& folder, unsigned holdMs);
  // Waits up to 10 s until the process holds the lock.
  bool Holding() const;
  HANDLE Process() const { return child_.Process(); }

 private:
  Text folder_;
  StartedProgram child_;
};

// True while a process other than this one holds the lock of the folder.
bool FolderLockHeldElsewhere(const Text& folder);

// The visible top-level windows of a started program: its main window and a message box, if one
// is open; null where there is none.
struct ProgramWindows {
  HWND main = nullptr;
  HWND dialog = nullptr;
};
ProgramWindows WindowsOf(DWORD pid);
// True once the install button of the tool's main window is shown: a package has been opened.
bool InstallButtonShown(HWND main);
// Waits up to seconds for the program to show an opened package or a message box, and gives the
// windows it has then.
ProgramWindows WaitForPackageOrBox(DWORD pid, double seconds);
// Wait up to seconds for the program's main window, or for a message box of it, and give the
// windows it has then.
ProgramWindows WaitForMainWindow(DWORD pid, double seconds);
ProgramWindows WaitForBox(DWORD pid, double seconds);
// The text of a message box of a started program.
Text DialogText(HWND dialog);

// The animation box of the tool's main window; null when there is none.
HWND CartoonBoxOf(HWND main);

// Loads the tool's main window for a test. A window of an earlier test went before this one
// came, and the last window going posts a quit message, which would stop every later message
// pump: it is dropped. False when the window is not there.
bool LoadMainWindowForTest();

// A window's client area as the screen shows it, top row first, pixels 0x00RRGGBB.
std::vector<uint32_t> CaptureClientArea(HWND hwnd, int* width, int* height);

inline int RedOf(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
inline int GreenOf(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
inline int BlueOf(uint32_t p) { return static_cast<int>(p & 0xFF); }
// True when each channel differs by at most tolerance.
bool ColoursNear(uint32_t a, uint32_t b, int tolerance);
