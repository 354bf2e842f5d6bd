#include "app/apk_info.h"

#include "apkzip/extract_entry.h"
#include "app/badging.h"
#include "app/texts.h"
#include "runner/console_runner.h"
#include "runtime/files.h"
#include "runtime/msgbox.h"
#include "runtime/quoting.h"
#include "runtime/tool_paths.h"
#include "runtime/ui.h"

void SilentOutputReceiver(const Text&) {}

ApkInfo ReadApkInfo(Text& path) {
  ApkInfo info;
  ApkLoaded = false;
  if (!FileExists(path)) {
    MessageBoxShow(path + "\r\n" + kFileMissing, kCaptionInfo);
    return info;
  }
  const Text work_dir = RunDir + "\\.tmp";
  FolderDeleteAll(work_dir);
  FolderCreate(work_dir);
  path = TextTrim(path);
  RunnerReceiver = SilentOutputReceiver;
  info.Path = path;

  // The redirect names no folder: the current directory is RunDir.
  RunConsoleCommand(PathBelowForInterpreter(RunDir, kAaptFile) + " dump badging " +
                    QuotedForInterpreter(path) + ">.tmp.txt");
  const Text output_file = RunDir + "\\.tmp.txt";
  Bytes output;
  FileReadAll(output_file, &output);
  BadgingValues values = ParseBadging(output);
  info.Label = values.Label;
  FileDelete(output_file);

  // The icon name comes from the package: one that would lead out of the working folder is
  // neither extracted nor read, and the package opens without its icon.
  if (IsSafeEntryName(values.IconEntry)) {
    WaitCursorShow();
    int code = ExtractApkEntry(path, values.IconEntry);
    if (code != 0) MessageBoxShow(kExtractError + TextFromInt(code), kCaptionInfo);
    if (!FileReadAll(work_dir + "\\" + values.IconEntry, &info.IconBytes)) {
      info.IconBytes.clear();
    }
    WaitCursorRestore();
  }

  ApkLoaded = true;
  return info;
}
