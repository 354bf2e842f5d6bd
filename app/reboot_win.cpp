#include "app/reboot.h"

#include "app/globals.h"
#include "app/handlers.h"
#include "runtime/platform.h"
#include "runtime/quoting.h"
#include "runtime/tool_paths.h"

namespace {

// adb is started by its full path, so no other program named after the first word of the
// command line can run instead.
void StartAdb(const char* arguments) {
  const Text adb = PathBelow(RunDir, kAdbFile);
  StartProgramHidden(adb, Quoted(adb) + " " + arguments, false);
}

}  // namespace

void RebootNormally() { StartAdb("reboot"); }
void RebootToRecovery() { StartAdb("reboot recovery"); }
void RebootToBootloader() { StartAdb("reboot bootloader"); }

void OnMenuRebootNormal() { RebootNormally(); }
void OnMenuRebootRecovery() { RebootToRecovery(); }
void OnMenuRebootBootloader() { RebootToBootloader(); }
