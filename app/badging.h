// The values the tool takes out of aapt's badging output, and the check on the icon entry name
// before it becomes a path below the working folder.
#pragma once

#include "runtime/text.h"

// The icon entry name used when the badging output names none.
extern const char kDefaultIconEntry[];

// The value after the first occurrence of key in a GBK text, up to the next apostrophe. Empty
// when the key does not occur or no apostrophe follows it. Nothing is unescaped.
Text ValueAfterKey(const Text& text, const Text& key);

struct BadgingValues {
  Text Label;      // GBK; empty when absent or not representable in GBK
  Text IconEntry;  // GBK; kDefaultIconEntry when absent or not representable in GBK
  Text IconEntryUtf8;  // as aapt printed it: the stored name's bytes; empty when absent
};

// Takes the label and the icon entry name out of aapt's output as it wrote it (UTF-8). Each
// value is cut out of the UTF-8 bytes and converted on its own, so a character that GBK lacks
// elsewhere in the output (the label in another language) costs nothing.
BadgingValues ParseBadging(const Bytes& aaptOutput);

// True when the entry name stays inside the folder it is appended to: not empty, not absolute,
// no drive letter or other colon, no ".." segment (with either slash as the separator).
bool IsSafeEntryName(const Text& name);
