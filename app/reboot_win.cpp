#include "app/reboot.h"

#include "app/globals.h"
#include "app/handlers.h"
#include "runtime/platform.h"

namespace {

// The tool's own path is quoted: its folder may hold blanks.
void StartAdb(const char* arguments) {
  StartProgramHidden("\"" + RunDir + "\\adb\\adb.exe\" " + arguments, false);
}

}  // namespace

void RebootNormally() { StartAdb("reboot"); }
void RebootToRecovery() { StartAdb("reboot recovery"); }
void RebootToBootloader() { StartAdb("reboot bootloader"); }

void OnMenuRebootNormal() { RebootNormally(); }
void OnMenuRebootRecovery() { RebootToRecovery(); }
void OnMenuRebootBootloader() { RebootToBootloader(); }
