#include "app/apk_info.h"

#include "apkzip/extract_entry.h"
#include "app/badging.h"
#include "app/texts.h"
#include "app/work_files.h"
#include "runner/console_runner.h"
#include "runtime/files.h"
#include "runtime/gbk.h"
#include "runtime/msgbox.h"
#include "runtime/quoting.h"
#include "runtime/tool_paths.h"
#include "runtime/ui.h"

void SilentOutputReceiver(const Text&) {}

ApkInfo ReadApkInfo(Text& path) {
  ApkInfo info;
  ApkLoaded = false;
  if (!FileExists(path)) {
    MessageBoxShow(path + "\r\n" + (PathHasLostCharacters(path) ? kPathUnusable : kFileMissing),
                   kCaptionInfo);
    return info;
  }
  const Text workDir = RunDir + "\\.tmp";
  // Other copies started from this folder use the same working files: held until the icon is in
  // memory.
  const FolderLock workFiles = LockWorkFiles();
  FolderDeleteAll(workDir);
  FolderCreate(workDir);
  path = TextTrim(path);
  RunnerReceiver = SilentOutputReceiver;
  info.Path = path;

  // The redirect names no folder: the current directory is RunDir.
  RunConsoleCommand(PathBelowForInterpreter(RunDir, kAaptFile) + " dump badging " +
                    QuotedForInterpreter(path) + ">.tmp.txt");
  const Text outputFile = RunDir + "\\.tmp.txt";
  Bytes output;
  FileReadAll(outputFile, &output);
  BadgingValues values = ParseBadging(output);
  info.Label = values.Label;
  FileDelete(outputFile);

  // aapt prints the icon entry's name in UTF-8, as Android's tools store it: the name to look
  // for first. Older Chinese tools store it in GBK without the UTF-8 flag: its GBK form comes
  // next. The extractor makes the file under the same characters, which the runtime reaches by
  // their GBK form, so a name that GBK cannot hold is neither extracted nor read; nor is one that
  // would lead out of the working folder. The package then opens without its icon.
  const Text& entry = values.IconEntryUtf8;
  Text entryPath;
  if (Utf8ToGbk(entry, &entryPath) && IsSafeEntryName(entryPath)) {
    WaitCursorShow();
    int code = ExtractApkEntry(path, entry);
    if (code == kExtractNothing && entryPath != entry) code = ExtractApkEntry(path, entryPath);
    if (code == kExtractExtractorMissing) MessageBoxShow(Text(kZipMissing) + kSupplierContact);
    // An icon too large to draw is left alone without a word.
    if (code != kExtractDone && code != kExtractTooLarge) {
      MessageBoxShow(kExtractError + TextFromInt(code), kCaptionInfo);
    }
    if (code == kExtractTooLarge || !FileReadAll(workDir + "\\" + entryPath, &info.IconBytes)) {
      info.IconBytes.clear();
    }
    WaitCursorRestore();
  }

  ApkLoaded = true;
  return info;
}
