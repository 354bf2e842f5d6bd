#include "runtime/quoting.h"

namespace {

// Appends piece in quotes, doubling the backslashes in front of its closing quote.
void AppendQuoted(const Text& piece, Text* out) {
  size_t backslashes = 0;
  while (backslashes < piece.size() && piece[piece.size() - 1 - backslashes] == '\\') {
    ++backslashes;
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
