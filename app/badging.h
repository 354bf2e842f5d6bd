// The values the tool takes out of aapt's badging output, and the check on the icon entry name
// before it becomes a path below the working folder.
#pragma once

#include <string>

#include "runtime/text.h"

// The icon entry name used when the badging output names none.
extern const char kDefaultIconEntry[];

struct BadgingValues {
  Text Label;                 // GBK, "?" for each character GBK lacks; empty when absent or
                              // not valid UTF-8
  std::string IconEntryUtf8;  // as aapt printed it (UTF-8); the default when absent
};

// Takes the label and the icon entry name out of aapt's "application:" line as it wrote it
// (UTF-8): label='...' icon='...' and an optional banner='...'. The label is cut out of the UTF-8
// bytes and converted on its own, so a character that GBK lacks elsewhere in the output costs
// nothing; the icon entry name stays as aapt printed it.
BadgingValues ParseBadging(const Bytes& aaptOutput);

// True when the entry name stays inside the folder it is appended to: not empty, not absolute,
// no drive letter or other colon, no ".." segment (with either slash as the separator).
bool IsSafeEntryName(const Text& name);
