#include "tests/win/support/gui_support.h"

#include <cstdlib>

#include "app/main_window.h"
#include "runtime/ui.h"

StartedProgram::StartedProgram(const std::wstring& commandLine) {
  std::wstring line = commandLine;
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    process_.Attach(pi);
  }
}

StartedProgram::~StartedProgram() {
  if (!Started()) return;
  if (WaitForSingleObject(Process(), 0) == WAIT_TIMEOUT) {
    TerminateProcess(Process(), 1);
    WaitForSingleObject(Process(), 10000);  // so its folder can go
  }
}

bool LoadMainWindowForTest() {
  LoadMainWindow();
  MSG quit;
  while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  return MainWindow()->Exists();
}

void PumpMessagesFor(DWORD ms) {
  const DWORD start = GetTickCount();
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
  ClientToScreen(hwnd, &origin);
  *width = r.right;
  *height = r.bottom;
  std::vector<uint32_t> pixels(static_cast<size_t>(r.right) * r.bottom);
  if (pixels.empty()) return pixels;
  ScopedGetDc screen(nullptr);
  ScopedMemoryDc mem(CreateCompatibleDC(screen));
  ScopedBitmap bmp(CreateCompatibleBitmap(screen, r.right, r.bottom));
  {
    // GetDIBits wants the bitmap out of the device context again.
    ScopedSelectObject select(mem, bmp);
    BitBlt(mem, 0, 0, r.right, r.bottom, screen, origin.x, origin.y, SRCCOPY);
  }
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = r.right;
  info.bmiHeader.biHeight = -r.bottom;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  GetDIBits(mem, bmp, 0, static_cast<UINT>(r.bottom), pixels.data(), &info, DIB_RGB_COLORS);
  for (uint32_t& p : pixels) p &= 0x00FFFFFF;
  return pixels;
}

bool ColoursNear(uint32_t a, uint32_t b, int tolerance) {
  return std::abs(RedOf(a) - RedOf(b)) <= tolerance &&
         std::abs(GreenOf(a) - GreenOf(b)) <= tolerance &&
         std::abs(BlueOf(a) - BlueOf(b)) <= tolerance;
}
