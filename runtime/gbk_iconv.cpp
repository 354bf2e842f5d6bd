#include <errno.h>
#include <iconv.h>

#include "runtime/gbk.h"

bool Utf8ToGbk(const std::string& utf8, Text* out) {
  out->clear();
  if (utf8.empty()) return true;
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string result(utf8.size() * 2 + 4, '\0');  // GBK never needs more than 2 bytes a char
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* dst = &result[0];
  size_t dst_left = result.size();
  size_t r = iconv(cd, &in, &in_left, &dst, &dst_left);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || in_left != 0) return false;
  result.resize(result.size() - dst_left);
  *out = std::move(result);
  return true;
}
