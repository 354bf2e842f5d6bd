// The helper programs that ship in folders beside the tool, and their paths.
#pragma once

#include "runtime/text.h"

// Relative to the program's folder.
inline constexpr char kAaptFile[] = "apk\\aapt.exe";
inline constexpr char kApktoolFile[] = "apk\\apktool.bat";
inline constexpr char kAdbFile[] = "adb\\adb.exe";
inline constexpr char kExtractorFile[] = "zip\\zip.exe";

// The full path of a file below the program's folder dir (given without a trailing backslash).
inline Text PathBelow(const Text& dir, const Text& file) { return dir + "\\" + file; }

// The same path, quoted, for a line that the command interpreter reads while dir is the current
// directory. While dir holds a %, the file is named relative to it instead: a program's path in
// quoted pieces is read back wrongly by programs that take their own name up to the first quote,
// and a batch file's own folder would meet the interpreter's expansion again. file holds no %.
Text PathBelowForInterpreter(const Text& dir, const Text& file);
