#include "app/globals.h"
#include "app/handlers.h"
#include "app/install.h"
#include "app/main_window.h"
#include "runner/console_runner.h"
#include "runtime/quoting.h"
#include "runtime/tool_paths.h"
#include "runtime/ui.h"

void InstallOutputReceiver(const Text& output) { InstallLog = output + "\r\n"; }

void OnInstallButtonClick() {
  // The runner holds one command at a time; a click during a device poll's adb run is dropped.
  if (RunnerBusy) return;
  RunnerReceiver = InstallOutputReceiver;
  WaitCursorShow();
  Button1()->SetEnabled(false);
  InstallLog.clear();
  RunConsoleCommand(PathBelowForInterpreter(RunDir, kAdbFile) + " install " +
                    QuotedForInterpreter(CurrentApk.Path));
  Button1()->SetEnabled(true);
  WaitCursorRestore();
}
