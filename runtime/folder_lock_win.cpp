#include "runtime/folder_lock.h"

#include <cstdint>
#include <utility>

#include "runtime/gbk.h"
#include "runtime/platform.h"

namespace {

// The names of the tool's objects begin with this.
const wchar_t kNamePrefix[] = L"qvapk-folder-";

}  // namespace

std::wstring FolderLockName(const Text& folder) {
  std::wstring path = WideFromGbk(folder);
  // Windows compares paths without regard to case, by the upper-case form of each letter.
  if (!path.empty()) CharUpperBuffW(&path[0], static_cast<DWORD>(path.size()));
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  // A path may be longer than a name can be and holds backslashes: its 64-bit FNV-1a hash
  // stands for it.
  uint64_t hash = 0xcbf29ce484222325ull;
  for (wchar_t c : path) {
    hash = (hash ^ static_cast<uint16_t>(c)) * 0x100000001b3ull;
  }
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring name = kNamePrefix;
  for (int shift = 60; shift >= 0; shift -= 4) name += kDigits[(hash >> shift) & 0xF];
  return name;
}

FolderLock::FolderLock(const Text& folder, unsigned waitMs)
    : mutex_(CreateMutexW(nullptr, FALSE, FolderLockName(folder).c_str())) {
  if (!mutex_.IsValid()) return;
  // Free, or left by a holder that ended: taken at once, without a message dispatched.
  DWORD woke = WaitForSingleObject(mutex_, 0);
  const ULONGLONG start = GetTickCount64();
  while (woke == WAIT_TIMEOUT) {
    const ULONGLONG spent = GetTickCount64() - start;
    if (spent >= waitMs) break;
    const HANDLE waits[1] = {mutex_};
    woke =
        MsgWaitForMultipleObjects(1, waits, FALSE, static_cast<DWORD>(waitMs - spent), QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0 + 1) {
      ProcessPendingMessages();
      woke = WAIT_TIMEOUT;
    }
  }
  held_ = woke == WAIT_OBJECT_0 || woke == WAIT_ABANDONED_0;
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : mutex_(std::move(other.mutex_)), held_(std::exchange(other.held_, false)) {}

FolderLock::~FolderLock() {
  if (held_) ReleaseMutex(mutex_);
}
