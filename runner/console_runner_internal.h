// The runner's state for one run, kept between runs; only the runner writes it. Its tests read
// it here.
#pragma once

#include <windows.h>

#include "runner/console_runner.h"
#include "runtime/scoped_win.h"

extern SECURITY_ATTRIBUTES RunnerPipeAttributes;  // makes the write end inheritable
extern ScopedHandle RunnerPipeRead;               // overlapped; the runner's own, not inherited
// The child's output and error; our copy is closed once the child has started.
extern ScopedHandle RunnerPipeWrite;
extern STARTUPINFOW RunnerStartupInfo;
extern ScopedProcessInfo RunnerProcessInfo;
extern DWORD RunnerByteCount;   // bytes of the last read
extern Bytes RunnerReadBuffer;  // the last read's block: 1024 bytes, at most 1023 read into it
extern DWORD RunnerExitCode;

// Tests stand in for a system where the tool already runs in a job that allows no nesting
// (Windows 7, some launchers): the command cannot be given a job of its own.
enum class RunnerJobRefusal {
  None,
  Assignment,              // the command cannot be put in a job
  AssignmentAndBreakaway,  // nor be started outside the job the tool runs in
};
extern RunnerJobRefusal RunnerRefuseJobForTests;
