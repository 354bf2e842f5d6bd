#include "app/startup.h"

#include "app/globals.h"
#include "app/main_window.h"
#include "app/open_apk.h"
#include "app/registration.h"
#include "app/texts.h"
#include "runtime/files.h"
#include "runtime/msgbox.h"
#include "runtime/platform.h"

void StartUp() {
  CommandLineArgs = SplitCommandLine(ProcessCommandLine());
  RunDir = ProgramDir();
  // Every step writes its working files beside the tool. In a folder it cannot write (one below
  // Program Files, for a user who is no administrator) each would fail later with a box that
  // does not say why: this one names the folder once, and the tool goes on.
  if (!FolderWritable(RunDir)) {
    MessageBoxShow(kToolDirNotWritable + Text("\r\n") + RunDir, kCaptionInfo);
  }
  RegisterApkFileType();
  LoadMainWindow();
  if (!CommandLineArgs.empty()) OpenApk(CommandLineArgs[0]);
}

bool ProgramFolderUsable(const Text& programPath) {
  if (!PathHasLostCharacters(programPath)) return true;
  int cut = TextFindLastByte(programPath, '\\');
  Text dir = cut < 0 ? programPath : TextPiece(programPath, 1, cut - 1);
  MessageBoxShow(kToolDirUnusable + ("\r\n" + dir), kCaptionInfo);
  return false;
}
