// A lock that copies of the program share for the working files of one folder: while one copy
// holds it, another that asks for it waits. It is a named mutex, so a copy that ends without
// letting go leaves it to the next one.
#pragma once

#include <string>

#include "runtime/scoped_win.h"
#include "runtime/text.h"

// How long a copy waits for the lock before it goes on without it.
constexpr unsigned kFolderLockWaitMs = 30000;

// The mutex name for a folder: the same for every spelling of the path that differs only in the
// case of its letters, with no backslash, well inside the system's length limit.
std::wstring FolderLockName(const Text& folder);

class FolderLock {
 public:
  // Takes the folder's lock. While another process holds it, window messages are dispatched and
  // the wait goes on for at most waitMs; then, or when the lock cannot be made, the object holds
  // nothing and the caller goes on without it. A lock whose holder ended without letting go is
  // taken over.
  explicit FolderLock(const Text& folder, unsigned waitMs = kFolderLockWaitMs);
  ~FolderLock();
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&&) = delete;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool Held() const { return held_; }

 private:
  ScopedHandle mutex_;
  bool held_ = false;
};
