// Unpacks one named entry of a package into the working folder ProgramDir() + "\.tmp" through a
// one-entry archive and the extractor ProgramDir() + "\zip\zip.exe".
#pragma once

#include <cstdint>

#include "runtime/text.h"

// Result codes.
constexpr int kExtractDone = 0;               // the entry's archive was handed to the extractor
constexpr int kExtractPackageNotFound = -1;   // ... although the package was not found by name
constexpr int kExtractNothing = -2;           // no such entry, or its archive could not be built
constexpr int kExtractExtractorMissing = -3;  // zip.exe is missing; the caller tells the user
constexpr int kExtractTooLarge = -4;          // the entry announces more than kExtractMaxSize;
                                              // nothing is written

// No picture the tool can draw is that large; a bigger entry would only fill the disk.
constexpr uint32_t kExtractMaxSize = 64u << 20;

// The entry name is compared byte for byte with the stored names (up to a zero byte in them).
// The extractor runs hidden and is waited for; whether it succeeded is not examined. Nothing is
// shown to the user here.
int ExtractApkEntry(const Text& apkPath, const Text& entryName);
