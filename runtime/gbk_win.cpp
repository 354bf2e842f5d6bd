#include <windows.h>

#include "runtime/gbk.h"

namespace {

constexpr UINT kGbk = 936;

// One whole text into UTF-16. With MB_ERR_INVALID_CHARS an invalid byte sequence fails the
// conversion; without it the system puts its replacement character there. *out is empty on
// failure.
bool ToWide(UINT codePage, DWORD flags, const std::string& in, std::wstring* out) {
  out->clear();
  if (in.empty()) return true;
  if (in.size() > 0x3FFFFFFF) return false;
  const int size = static_cast<int>(in.size());
  int n = MultiByteToWideChar(codePage, flags, in.data(), size, nullptr, 0);
  if (n <= 0) return false;
  out->assign(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, flags, in.data(), size, &(*out)[0], n);
  return true;
}

// One whole UTF-16 text into a code page; a character the code page lacks becomes its default
// character, and *usedDefault (when given; not for UTF-8, which has every character) tells
// whether one did. False, with *out empty, when the system converts nothing.
bool ConvertFromWide(UINT codePage, DWORD flags, const std::wstring& in, std::string* out,
                     BOOL* usedDefault) {
  out->clear();
  if (usedDefault) *usedDefault = FALSE;
  if (in.empty()) return true;
  const int size = static_cast<int>(in.size());
  int n = WideCharToMultiByte(codePage, flags, in.data(), size, nullptr, 0, nullptr, usedDefault);
  if (n <= 0) return false;
  out->assign(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, flags, in.data(), size, &(*out)[0], n, nullptr, usedDefault);
  return true;
}

// The same, where with refuseDefault a character the code page lacks fails the conversion
// instead of becoming its default character. *out is empty on failure.
bool FromWide(UINT codePage, DWORD flags, const std::wstring& in, std::string* out,
              bool refuseDefault) {
  BOOL usedDefault = FALSE;
  if (!ConvertFromWide(codePage, flags, in, out, refuseDefault ? &usedDefault : nullptr) ||
      usedDefault) {
    out->clear();
    return false;
  }
  return true;
}

}  // namespace

bool Utf8ToGbk(const std::string& utf8, Text* out) {
  std::wstring wide;
  if (!ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, &wide)) {
    out->clear();
    return false;
  }
  return FromWide(kGbk, WC_NO_BEST_FIT_CHARS, wide, out, true);
}

bool Utf8ToGbkReplacing(const std::string& utf8, Text* out) {
  std::wstring wide;
  if (!ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, &wide)) {
    out->clear();
    return false;
  }
  if (FromWide(kGbk, WC_NO_BEST_FIT_CHARS, wide, out, true)) return true;
  // Character by character, so that a surrogate pair, one character, gives one "?".
  Text result;
  for (size_t i = 0; i < wide.size();) {
    size_t n = (IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() && IS_LOW_SURROGATE(wide[i + 1]))
                   ? 2
                   : 1;
    Text one;
    result += FromWide(kGbk, WC_NO_BEST_FIT_CHARS, wide.substr(i, n), &one, true) ? one : "?";
    i += n;
  }
  *out = std::move(result);
  return true;
}

bool GbkToUtf8(const Text& gbk, std::string* out) {
  std::wstring wide;
  if (!ToWide(kGbk, MB_ERR_INVALID_CHARS, gbk, &wide)) {
    out->clear();
    return false;
  }
  return FromWide(CP_UTF8, 0, wide, out, false);
}

std::wstring WideFromGbk(const Text& gbk) {
  std::wstring wide;
  ToWide(kGbk, 0, gbk, &wide);
  return wide;
}

Text GbkFromWide(const std::wstring& wide) {
  Text gbk;
  FromWide(kGbk, 0, wide, &gbk, false);
  return gbk;
}

Text GbkFromWideMarkingLost(const std::wstring& wide, bool* lost) {
  Text gbk;
  BOOL usedDefault = FALSE;
  ConvertFromWide(kGbk, WC_NO_BEST_FIT_CHARS, wide, &gbk, &usedDefault);
  *lost = usedDefault != FALSE;
  return gbk;
}
