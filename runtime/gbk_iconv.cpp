#include <errno.h>
#include <iconv.h>

#include "runtime/gbk.h"

namespace {

// One whole conversion; `room` is enough space for any result.
bool Convert(const char* to, const char* from, const std::string& input, size_t room,
             std::string* out) {
  out->clear();
  if (input.empty()) return true;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string result(room, '\0');
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  char* dst = &result[0];
  size_t dstLeft = result.size();
  size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || inLeft != 0) return false;
  result.resize(result.size() - dstLeft);
  *out = std::move(result);
  return true;
}

}  // namespace

// GBK never needs more than 2 bytes a character, UTF-8 no more than 3 for a GBK character of 2.
bool Utf8ToGbk(const std::string& utf8, Text* out) {
  return Convert("GBK", "UTF-8", utf8, utf8.size() * 2 + 4, out);
}

bool Utf8ToGbkReplacing(const std::string& utf8, Text* out) {
  out->clear();
  // iconv reports a character GBK lacks and an invalid sequence alike, so validity is settled
  // first; after that every stop is a character to replace.
  std::string ucs4;
  if (!Convert("UTF-32LE", "UTF-8", utf8, utf8.size() * 4 + 4, &ucs4)) return false;
  if (utf8.empty()) return true;
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  Text result(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* dst = &result[0];
  size_t dstLeft = result.size();
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
    if (errno != EILSEQ) {
      iconv_close(cd);
      return false;
    }
    // Skip the whole UTF-8 character: its lead byte tells its length.
    const unsigned char lead = static_cast<unsigned char>(*in);
    const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    in += len;
    inLeft -= len;
    *dst++ = '?';
    --dstLeft;
  }
  iconv_close(cd);
  result.resize(result.size() - dstLeft);
  *out = std::move(result);
  return true;
}

bool GbkToUtf8(const Text& gbk, std::string* out) {
  return Convert("UTF-8", "GBK", gbk, gbk.size() * 3 + 4, out);
}
