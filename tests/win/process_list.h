// The processes that are running, seen through a snapshot of the system's process list.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <cwchar>

#include "runtime/scoped_win.h"
#include "tests/win/support/test_support.h"

// How many running processes have this program file name (no folder), compared ignoring case.
inline int ProcessesNamed(const wchar_t* fileName) {
  ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.IsValid()) return -1;
  int count = 0;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(entry.szExeFile, fileName) == 0) ++count;
  }
  return count;
}

// Ends every running process with this program file name, for what a failed test left behind,
// and waits up to `seconds` for them to be gone; true when none is left.
inline bool EndProcessesNamed(const wchar_t* fileName, double seconds = 5) {
  ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.IsValid()) return false;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(entry.szExeFile, fileName) != 0) continue;
    ScopedHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID));
    if (process.IsValid()) TerminateProcess(process, 1);
  }
  return WaitFor([fileName] { return ProcessesNamed(fileName) == 0; }, seconds);
}
