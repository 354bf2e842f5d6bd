#include "app/startup.h"

#include "app/globals.h"
#include "app/main_window.h"
#include "app/open_apk.h"
#include "app/registration.h"
#include "runtime/platform.h"

void StartUp() {
  CommandLineArgs = SplitCommandLine(ProcessCommandLine());
  RunDir = ProgramDir();
  RegisterApkFileType();
  LoadMainWindow();
  if (!CommandLineArgs.empty()) OpenApk(CommandLineArgs[0]);
}
