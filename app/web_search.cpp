#include "app/web_search.h"

#include <string>

#include "runtime/gbk.h"

const char WebSearchAddress[] = "https://www.baidu.com/s?ie=utf-8&word=";

namespace {

// Letters, digits and "-._~" stand for themselves in a query; every other byte is written as
// %XX, a blank included.
std::string PercentEncoded(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

Text WebSearchTarget(const Text& label) {
  std::string utf8;
  // A label is valid GBK, as the badging read makes it; should a byte not be, the bytes go as
  // they are rather than losing the label.
  if (!GbkToUtf8(label, &utf8)) utf8 = label;
  return WebSearchAddress + PercentEncoded(utf8);
}
