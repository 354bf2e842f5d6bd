#include "app/reboot.h"

#include "app/globals.h"
#include "app/handlers.h"
#include "runtime/platform.h"

namespace {

// adb is started by its full path, so no other program named after the first word of the
// command line can run instead, and that path is quoted: the tool's folder may hold blanks.
void StartAdb(const char* arguments) {
  const Text adb = RunDir + "\\adb\\adb.exe";
  StartProgramHidden(adb, "\"" + adb + "\" " + arguments, false);
}

}  // namespace

void RebootNormally() { StartAdb("reboot"); }
void RebootToRecovery() { StartAdb("reboot recovery"); }
void RebootToBootloader() { StartAdb("reboot bootloader"); }

void OnMenuRebootNormal() { RebootNormally(); }
void OnMenuRebootRecovery() { RebootToRecovery(); }
void OnMenuRebootBootloader() { RebootToBootloader(); }
