// Conversions between UTF-8, GBK (code page 936) and, on Windows, UTF-16.
#pragma once

#include <string>

#include "runtime/text.h"

// Converts UTF-8 to GBK. False (and *out empty) when the input is not valid UTF-8 or holds a
// character that GBK lacks; nothing is ever replaced by a best-fit or default character.
bool Utf8ToGbk(const std::string& utf8, Text* out);

// Converts UTF-8 to GBK for showing: each character that GBK lacks becomes one "?" (a character
// beyond U+FFFF too, not one per UTF-16 unit), never a best-fit look-alike. False (and *out
// empty) only when the input is not valid UTF-8.
bool Utf8ToGbkReplacing(const std::string& utf8, Text* out);

// Converts GBK to UTF-8. False (and *out empty) when the input is not valid GBK.
bool GbkToUtf8(const Text& gbk, std::string* out);

#ifdef _WIN32
// The Win32 boundary: tool texts become UTF-16 through code page 936, whatever the system's
// ANSI code page is.
std::wstring WideFromGbk(const Text& gbk);
Text GbkFromWide(const std::wstring& wide);
// The same conversion without best-fit look-alikes: characters that GBK lacks become "?", the
// code page's default character, and *lost tells whether there was one.
Text GbkFromWideMarkingLost(const std::wstring& wide, bool* lost);
#endif
