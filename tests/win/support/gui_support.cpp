/*
 * Finds and waits for the windows of a program that a test started, starts and ends such programs,
 * checks a folder lock held by another process, and captures and compares pixels. WindowsOf walks
 * every top-level window and keeps the visible ones of one process id: a window of the system
 * dialog class counts as the message box, and one whose title equals kWindowTitle counts as the
 * main window. The WaitFor… functions poll WindowsOf through WaitFor until a condition on the
 * result holds, and give the last result either way, so callers test its fields instead of a
 * success flag. LoadMainWindowForTest and PumpMessagesFor drop quit messages so that later tests
 * in the same process can still pump messages.
 */
#include "tests/win/support/gui_support.h"

#include <cstdlib>
#include <utility>

#include "app/main_window.h"
#include "app/texts.h"
#include "runtime/folder_lock.h"
#include "runtime/gbk.h"
#include "runtime/ui.h"
#include "tests/win/support/test_support.h"

namespace {

// EnumWindows callback; p points at a pair of the process id and the result. It returns TRUE on
// every path, so the walk visits all windows, and when several match, the last one seen is kept.
BOOL CALLBACK NoteWindowOfProcess(HWND h, LPARAM p) {
  auto* c = reinterpret_cast<std::pair<DWORD, ProgramWindows*>*>(p);
  DWORD owner = 0;
  GetWindowThreadProcessId(h, &owner);
  if (owner != c->first || !IsWindowVisible(h)) return TRUE;
  wchar_t cls[64] = {};
  GetClassNameW(h, cls, 64);
  // "#32770" is the class of system dialogs, and message boxes are among them.
  if (wcscmp(cls, L"#32770") == 0) {
    c->second->dialog = h;
  } else {
    wchar_t title[64] = {};
    GetWindowTextW(h, title, 64);
    if (GbkFromWide(title) == kWindowTitle) c->second->main = h;
  }
  return TRUE;
}

// Notes the first visible child of the class that the search names.
struct ChildSearch {
  // Compared without regard to case, so "Button" also matches "BUTTON".
  const wchar_t* cls;
  // Stays null until a match is seen.
  HWND found;
};

// EnumChildWindows callback. Returning FALSE at the first visible match stops the walk, so found
// is the first match in enumeration order. Grandchildren are visited too.
BOOL CALLBACK NoteVisibleChild(HWND h, LPARAM p) {
  auto* search = reinterpret_cast<ChildSearch*>(p);
  wchar_t cls[64] = {};
  GetClassNameW(h, cls, 64);
  if (_wcsicmp(cls, search->cls) != 0 || !IsWindowVisible(h)) return TRUE;
  search->found = h;
  return FALSE;
}

HWND VisibleChild(HWND parent, const wchar_t* cls) {
  ChildSearch search = {cls, nullptr};
  EnumChildWindows(parent, NoteVisibleChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

// ctx lives on the stack, which is enough because EnumWindows calls back only before it returns.
ProgramWindows WindowsOf(DWORD pid) {
  ProgramWindows f;
  std::pair<DWORD, ProgramWindows*> ctx{pid, &f};
  EnumWindows(NoteWindowOfProcess, reinterpret_cast<LPARAM>(&ctx));
  return f;
}

// Any visible child of class Button counts, so this holds only while the main window shows no
// other visible button.
bool InstallButtonShown(HWND main) { return VisibleChild(main, L"Button") != nullptr; }

namespace {

// Waits up to seconds until the program's windows are ready, and gives them as they are then.
template <typename Ready>
ProgramWindows WaitForWindows(DWORD pid, double seconds, Ready ready) {
  // Keeps the last snapshot even when time runs out; the result of WaitFor is dropped, and callers
  // check the fields.
  ProgramWindows w;
  WaitFor(
      [&] {
        w = WindowsOf(pid);
        return ready(w);
      },
      seconds);
  return w;
}

}  // namespace

ProgramWindows WaitForPackageOrBox(DWORD pid, double seconds) {
  return WaitForWindows(pid, seconds, [](const ProgramWindows& w) {
    return w.dialog || (w.main && InstallButtonShown(w.main));
  });
}

ProgramWindows WaitForMainWindow(DWORD pid, double seconds) {
  return WaitForWindows(pid, seconds, [](const ProgramWindows& w) { return w.main != nullptr; });
}

ProgramWindows WaitForBox(DWORD pid, double seconds) {
  return WaitForWindows(pid, seconds, [](const ProgramWindows& w) { return w.dialog != nullptr; });
}

Text DialogText(HWND dialog) {
  // Longer text is cut at 1023 characters.
  wchar_t text[1024] = {};
  GetDlgItemTextW(dialog, 0xFFFF, text, 1024);  // the text of a message box
  return GbkFromWide(text);
}

HWND CartoonBoxOf(HWND main) { return VisibleChild(main, L"QvApkCartoonBox"); }

StartedProgram::StartedProgram(const std::wstring& commandLine) {
  // A copy, because CreateProcessW may write into the command line it is given.
  std::wstring line = commandLine;
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // No handles are inherited. When the start fails, process_ stays empty and Started() gives
  // false.
  if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    process_.Attach(pi);
  }
}

StartedProgram::~StartedProgram() {
  if (!Started()) return;
  // A program that already ended is left alone. One still running is ended with exit code 1.
  if (WaitForSingleObject(Process(), 0) == WAIT_TIMEOUT) {
    TerminateProcess(Process(), 1);
    WaitForSingleObject(Process(), 10000);  // so its folder can go
  }
}

bool FolderLockHeldElsewhere(const Text& folder) {
  // Opens the named mutex, or creates it when no process has it yet.
  ScopedHandle mutex(CreateMutexW(nullptr, FALSE, FolderLockName(folder).c_str()));
  const DWORD woke = WaitForSingleObject(mutex, 0);
  // Getting it, even as abandoned by a holder that ended without releasing it, means nobody holds
  // it now: it is released at once so that this check leaves no lock behind.
  if (woke == WAIT_OBJECT_0 || woke == WAIT_ABANDONED) ReleaseMutex(mutex);
  return woke == WAIT_TIMEOUT;
}

// The child starts as soon as this is constructed.
FolderLockHolder::FolderLockHolder(const Text& folder, unsigned holdMs)
    : folder_(folder),
      child_(L"\"" + WideFromGbk(TestBinDir() + "\\testchild.exe") + L"\" take " +
             FolderLockName(folder) + L" 10000 sleep " + std::to_wstring(holdMs)) {}

bool FolderLockHolder::Holding() const {
  const DWORD end = GetTickCount() + 10000;
  // The signed difference keeps the 10 s limit right even when the tick count wraps between the
  // two reads.
  while (static_cast<LONG>(end - GetTickCount()) > 0) {
    if (FolderLockHeldElsewhere(folder_)) return true;
    // A child that has ended before the lock showed will never hold it, so there is no need to
    // wait out the 10 s.
    if (WaitForSingleObject(child_.Process(), 10) != WAIT_TIMEOUT) return false;
  }
  return false;
}

bool LoadMainWindowForTest() {
  LoadMainWindow();
  MSG quit;
  // The filter WM_QUIT..WM_QUIT removes only quit messages, and the loop goes on until none is
  // left.
  while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  return MainWindow()->Exists();
}

void PumpMessagesFor(DWORD ms) {
  const DWORD start = GetTickCount();
  // A do-while, so even ms == 0 pumps once. The unsigned subtraction stays right across a wrap of
  // the tick count.
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  } while (GetTickCount() - start < ms);
}

std::vector<uint32_t> CaptureClientArea(HWND hwnd, int* width, int* height) {
  RECT r = {};
  GetClientRect(hwnd, &r);
  POINT origin = {0, 0};
  // The copy is taken from the screen, so whatever lies over the window at that moment is captured
  // too.
  ClientToScreen(hwnd, &origin);
  *width = r.right;
  *height = r.bottom;
  std::vector<uint32_t> pixels(static_cast<size_t>(r.right) * r.bottom);
  if (pixels.empty()) return pixels;
  ScopedGetDc screen(nullptr);
  ScopedMemoryDc mem(CreateCompatibleDC(screen));
  // Compatible with the screen DC rather than with mem, whose default bitmap is monochrome.
  ScopedBitmap bmp(CreateCompatibleBitmap(screen, r.right, r.bottom));
  {
    // GetDIBits wants the bitmap out of the device context again.
    ScopedSelectObject select(mem, bmp);
    BitBlt(mem, 0, 0, r.right, r.bottom, screen, origin.x, origin.y, SRCCOPY);
  }
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = r.right;
  // A negative height asks for top-down rows, so row 0 of pixels is the top row.
  info.bmiHeader.biHeight = -r.bottom;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  GetDIBits(mem, bmp, 0, static_cast<UINT>(r.bottom), pixels.data(), &info, DIB_RGB_COLORS);
  // Clears the byte above red, so the pixels compare as 0x00RRGGBB.
  for (uint32_t& p : pixels) p &= 0x00FFFFFF;
  return pixels;
}

// With tolerance 2, 0x102030 and 0x122032 are near, but 0x132030 and 0x102030 are not: red differs
// by 3.
bool ColoursNear(uint32_t a, uint32_t b, int tolerance) {
  return std::abs(RedOf(a) - RedOf(b)) <= tolerance &&
         std::abs(GreenOf(a) - GreenOf(b)) <= tolerance &&
         std::abs(BlueOf(a) - BlueOf(b)) <= tolerance;
}
