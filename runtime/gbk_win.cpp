#include <windows.h>

#include "runtime/gbk.h"

namespace {
constexpr UINT kGbk = 936;
}

bool Utf8ToGbk(const std::string& utf8, Text* out) {
  out->clear();
  if (utf8.empty()) return true;
  if (utf8.size() > 0x3FFFFFFF) return false;
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                              static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return false;
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                      &wide[0], n);
  BOOL used_default = FALSE;
  int m = WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide.data(), n, nullptr, 0, nullptr,
                              &used_default);
  if (m <= 0 || used_default) return false;
  std::string result(static_cast<size_t>(m), '\0');
  WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide.data(), n, &result[0], m, nullptr,
                      &used_default);
  if (used_default) return false;
  *out = std::move(result);
  return true;
}

bool GbkToUtf8(const Text& gbk, std::string* out) {
  out->clear();
  if (gbk.empty()) return true;
  if (gbk.size() > 0x3FFFFFFF) return false;
  int n = MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, gbk.data(), static_cast<int>(gbk.size()),
                              nullptr, 0);
  if (n <= 0) return false;
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, gbk.data(), static_cast<int>(gbk.size()),
                      &wide[0], n);
  int m = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  if (m <= 0) return false;
  std::string result(static_cast<size_t>(m), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, &result[0], m, nullptr, nullptr);
  *out = std::move(result);
  return true;
}

std::wstring WideFromGbk(const Text& gbk) {
  if (gbk.empty()) return std::wstring();
  int n = MultiByteToWideChar(kGbk, 0, gbk.data(), static_cast<int>(gbk.size()), nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(kGbk, 0, gbk.data(), static_cast<int>(gbk.size()), &wide[0], n);
  return wide;
}

Text GbkFromWide(const std::wstring& wide) {
  if (wide.empty()) return Text();
  int n = WideCharToMultiByte(kGbk, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  if (n <= 0) return Text();
  Text gbk(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(kGbk, 0, wide.data(), static_cast<int>(wide.size()), &gbk[0], n, nullptr,
                      nullptr);
  return gbk;
}
