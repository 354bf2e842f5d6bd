#include "runtime/quoting.h"

namespace {

// Appends piece in quotes, doubling the backslashes in front of its closing quote. The piece is
// walked by GBK characters: a second byte 0x5C is part of a character, not a backslash.
void AppendQuoted(const Text& piece, Text* out) {
  size_t backslashes = 0;
  for (size_t i = 0; i < piece.size();) {
    if (IsGbkLeadByte(static_cast<unsigned char>(piece[i])) && i + 1 < piece.size()) {
      backslashes = 0;
      i += 2;
      continue;
    }
    backslashes = piece[i] == '\\' ? backslashes + 1 : 0;
    ++i;
  }
  *out += '"';
  *out += piece;
  out->append(backslashes, '\\');
  *out += '"';
}

}  // namespace

Text Quoted(const Text& path) {
  Text out;
  AppendQuoted(path, &out);
  return out;
}

Text QuotedForInterpreter(const Text& path) {
  // % is a single byte that is never the second byte of a GBK character.
  Text out;
  size_t start = 0;
  for (;;) {
    size_t percent = path.find('%', start);
    AppendQuoted(path.substr(start, percent - start), &out);
    if (percent == Text::npos) return out;
    out += '%';
    start = percent + 1;
  }
}
