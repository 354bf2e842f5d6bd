// Unpacks one named entry of a package into the working folder ProgramDir() + "\.tmp" through a
// one-entry archive and the extractor ProgramDir() + "\zip\zip.exe".
#pragma once

#include "runtime/text.h"

// Result codes.
constexpr int kExtractDone = 0;               // the entry's archive was handed to the extractor
constexpr int kExtractPackageNotFound = -1;   // ... although the package was not found by name
constexpr int kExtractNothing = -2;           // no such entry, or its archive could not be built
constexpr int kExtractExtractorMissing = -3;  // zip.exe is missing (after a message box)

// The entry name is compared byte for byte with the stored names (up to a zero byte in them).
// The extractor runs hidden and is waited for; whether it succeeded is not examined.
int ExtractApkEntry(const Text& apkPath, const Text& entryName);
