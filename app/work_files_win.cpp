#include "app/work_files.h"

#include "app/globals.h"
#include "runner/console_runner.h"

FolderLock LockWorkFiles(unsigned waitMs) {
  const bool busy = RunnerBusy;
  RunnerBusy = true;
  struct Lowered {
    bool busy;
    ~Lowered() { RunnerBusy = busy; }  // also when a handler run meanwhile throws
  } lowered{busy};
  return FolderLock(RunDir, waitMs);
}
