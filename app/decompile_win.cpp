#include "app/globals.h"
#include "app/handlers.h"
#include "app/main_window.h"
#include "app/texts.h"
#include "runner/console_runner.h"
#include "runtime/files.h"
#include "runtime/msgbox.h"
#include "runtime/quoting.h"
#include "runtime/tool_paths.h"
#include "runtime/ui.h"

namespace {
const char kOutputFolder[] = "FBY";
}  // namespace

void OnMenuDecompile() {
  // The menu bar stays usable while a command runs. Starting nothing then keeps the runner to
  // one command and FBY from being deleted while apktool writes into it.
  if (RunnerBusy) return;
  MessageBoxShow(kDecompileConfirm);
  WaitCursorShow();
  FolderDeleteAll(PathBelow(RunDir, kOutputFolder));
  Button1()->SetEnabled(false);
  // The copy keeps the last run that printed anything; emptied here, it holds only what this
  // run prints.
  RunnerLastOutput.clear();
  RunConsoleCommand(PathBelowForInterpreter(RunDir, kApktoolFile) + " d -f " +
                    QuotedForInterpreter(CurrentApk.Path) + " " +
                    PathBelowForInterpreter(RunDir, kOutputFolder));
  Button1()->SetEnabled(true);
  WaitCursorRestore();
  MessageBoxShow(kDecompileResultHead + RunnerLastOutput + kDecompileResultTail,
                 kDecompileDoneCaption);
  RunnerLastOutput.clear();
}
