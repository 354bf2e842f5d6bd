// Owners of Win32 handles. Each owner closes what it holds when it goes, so no code that uses a
// handle closes it by hand; Detach hands the handle on without closing it.
#pragma once

#include <windows.h>

#include <utility>

// One owner for every kind of handle; Traits names the value that means "none" and the call that
// closes a handle.
template <typename T, typename Traits>
class ScopedWinHandle {
 public:
  ScopedWinHandle() = default;
  explicit ScopedWinHandle(T h) : h_(h) {}
  ~ScopedWinHandle() { Close(); }
  ScopedWinHandle(ScopedWinHandle&& other) noexcept : h_(other.Detach()) {}
  ScopedWinHandle& operator=(ScopedWinHandle&& other) noexcept {
    if (this != &other) Attach(other.Detach());
    return *this;
  }
  ScopedWinHandle(const ScopedWinHandle&) = delete;
  ScopedWinHandle& operator=(const ScopedWinHandle&) = delete;

  T Get() const { return h_; }
  operator T() const { return h_; }  // NOLINT: passed straight to the API, as 7-Zip's CHandle
  bool IsValid() const { return Traits::IsValid(h_); }

  // Takes ownership of h; what was held before is closed.
  void Attach(T h) {
    Close();
    h_ = h;
  }
  T Detach() { return std::exchange(h_, Traits::None()); }
  // Closes the handle now; true when there was none or it closed.
  bool Close() {
    if (!Traits::IsValid(h_)) {
      h_ = Traits::None();
      return true;
    }
    return Traits::Close(std::exchange(h_, Traits::None()));
  }
  // For an API that writes a new handle through a pointer; what was held before is closed.
  T* Receive() {
    Close();
    return &h_;
  }

 private:
  T h_ = Traits::None();
};

namespace scoped_win_detail {

// Kernel objects: processes, threads, files, pipes, events, jobs. Some calls give null, others
// INVALID_HANDLE_VALUE, for no handle; neither is closed.
struct KernelTraits {
  static HANDLE None() { return nullptr; }
  static bool IsValid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static bool Close(HANDLE h) { return CloseHandle(h) != 0; }
};

struct FindTraits {
  static HANDLE None() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(HANDLE h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
  static bool Close(HANDLE h) { return FindClose(h) != 0; }
};

struct KeyTraits {
  static HKEY None() { return nullptr; }
  static bool IsValid(HKEY h) { return h != nullptr; }
  static bool Close(HKEY h) { return RegCloseKey(h) == ERROR_SUCCESS; }
};

template <typename G>
struct GdiTraits {
  static G None() { return nullptr; }
  static bool IsValid(G h) { return h != nullptr; }
  static bool Close(G h) { return DeleteObject(h) != 0; }
};

struct MemoryDcTraits {
  static HDC None() { return nullptr; }
  static bool IsValid(HDC h) { return h != nullptr; }
  static bool Close(HDC h) { return DeleteDC(h) != 0; }
};

}  // namespace scoped_win_detail

// A process, thread, file, pipe, event or job handle (CloseHandle).
using ScopedHandle = ScopedWinHandle<HANDLE, scoped_win_detail::KernelTraits>;
// A FindFirstFile handle (FindClose).
using ScopedFindHandle = ScopedWinHandle<HANDLE, scoped_win_detail::FindTraits>;
// An open registry key (RegCloseKey).
using ScopedRegKey = ScopedWinHandle<HKEY, scoped_win_detail::KeyTraits>;
// A GDI object: font, brush, bitmap (DeleteObject).
template <typename G>
using ScopedGdiObj = ScopedWinHandle<G, scoped_win_detail::GdiTraits<G>>;
using ScopedFont = ScopedGdiObj<HFONT>;
using ScopedBrush = ScopedGdiObj<HBRUSH>;
using ScopedBitmap = ScopedGdiObj<HBITMAP>;
// A memory device context from CreateCompatibleDC (DeleteDC).
using ScopedMemoryDc = ScopedWinHandle<HDC, scoped_win_detail::MemoryDcTraits>;

// Both handles of a started process, closed together.
struct ScopedProcessInfo {
  ScopedHandle process;
  ScopedHandle thread;
  DWORD processId = 0;

  ScopedProcessInfo() = default;
  explicit ScopedProcessInfo(const PROCESS_INFORMATION& pi) { Attach(pi); }
  // Takes over the handles that CreateProcess filled in.
  void Attach(const PROCESS_INFORMATION& pi) {
    process.Attach(pi.hProcess);
    thread.Attach(pi.hThread);
    processId = pi.dwProcessId;
  }
};

// Selects an object into a device context and puts the one it replaced back on leaving.
class ScopedSelectObject {
 public:
  ScopedSelectObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~ScopedSelectObject() {
    if (previous_ && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
  }
  ScopedSelectObject(const ScopedSelectObject&) = delete;
  ScopedSelectObject& operator=(const ScopedSelectObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// A window's device context from GetDC (ReleaseDC).
class ScopedGetDc {
 public:
  explicit ScopedGetDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~ScopedGetDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  ScopedGetDc(const ScopedGetDc&) = delete;
  ScopedGetDc& operator=(const ScopedGetDc&) = delete;
  operator HDC() const { return dc_; }  // NOLINT

 private:
  HWND window_;
  HDC dc_;
};
