#include "runtime/text.h"

namespace {

// Length of the character that begins at index i: 2 for a GBK lead byte with a byte behind it.
size_t CharLen(const Text& s, size_t i) {
  return (IsGbkLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
}

// The text search steps more coarsely: every byte of 0x80 and above takes the next one along.
size_t SearchCharLen(const Text& s, size_t i) {
  return (static_cast<unsigned char>(s[i]) >= 0x80 && i + 1 < s.size()) ? 2 : 1;
}

}  // namespace

int TextFind(const Text& s, const Text& key, int start) {
  if (start < 1) start = 1;
  if (key.empty()) return -1;
  size_t i = 0;
  // Walk from the start of the text so a start inside a character stays aligned.
  while (i < s.size() && i + 1 < static_cast<size_t>(start)) i += SearchCharLen(s, i);
  for (; i < s.size(); i += SearchCharLen(s, i)) {
    if (s.compare(i, key.size(), key) == 0) return static_cast<int>(i) + 1;
  }
  return -1;
}

int TextFindLastByte(const Text& s, char c) {
  int found = -1;
  for (size_t i = 0; i < s.size(); i += CharLen(s, i)) {
    if (s[i] == c) found = static_cast<int>(i) + 1;
  }
  return found;
}

Text TextPiece(const Text& s, int start, int count) {
  if (start < 1 || count <= 0 || static_cast<size_t>(start) > s.size()) return Text();
  return s.substr(static_cast<size_t>(start) - 1, static_cast<size_t>(count));
}

Text TextFrom(const Text& s, int start) {
  if (start < 1 || static_cast<size_t>(start) > s.size()) return Text();
  return s.substr(static_cast<size_t>(start) - 1);
}

Text TextTrim(const Text& s) {
  auto blankAt = [&s](size_t i) -> size_t {  // length of the blank at i, 0 for none
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b == ' ' || b == '\t' || b == '\r' || b == '\n') return 1;
    if (b == 0xA1 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA1) return 2;
    return 0;
  };
  size_t begin = 0;
  while (begin < s.size()) {
    size_t n = blankAt(begin);
    if (n == 0) break;
    begin += n;
  }
  // Trailing blanks are found by walking characters forward, so a second byte 0xA1 of another
  // character is never taken for half of an ideographic space.
  size_t end = begin, i = begin;
  while (i < s.size()) {
    size_t n = blankAt(i);
    size_t step = n ? n : CharLen(s, i);
    if (!n) end = i + step;
    i += step;
  }
  return s.substr(begin, end - begin);
}

const Text& TextListAt(const TextList& list, int i) {
  static const Text empty;
  if (i < 1 || static_cast<size_t>(i) > list.size()) return empty;
  return list[static_cast<size_t>(i) - 1];
}

std::vector<TextSpan> CommandLineArgumentSpans(const Text& line) {
  // Here every byte of 128 and above leads a two-byte character.
  auto CharLen = [&line](size_t i) -> size_t {
    return (static_cast<unsigned char>(line[i]) >= 128 && i + 1 < line.size()) ? 2 : 1;
  };
  std::vector<TextSpan> args;
  const size_t n = line.size();
  auto byte = [&line](size_t i) { return static_cast<unsigned char>(line[i]); };
  size_t i = 0;
  // The program name.
  if (n > 0 && line[0] == '"') {
    i = 1;
    while (i < n && line[i] != '"') i += CharLen(i);
    if (i < n) ++i;                    // the closing quote
    if (i < n && line[i] == ' ') ++i;  // one blank behind it
  } else {
    while (i < n && line[i] != ' ') i += CharLen(i);
    if (i < n) ++i;
  }
  while (i < n) {
    unsigned char b = byte(i);
    if (b <= 32) {
      ++i;
    } else if (b == '"') {
      size_t begin = ++i;
      while (i < n && line[i] != '"') i += CharLen(i);
      args.push_back({begin, i - begin});
      if (i < n) ++i;
    } else {
      size_t begin = i;
      while (i < n && byte(i) > 32 && line[i] != '"') i += CharLen(i);
      args.push_back({begin, i - begin});
    }
  }
  return args;
}

TextList SplitCommandLine(const Text& line) {
  TextList args;
  for (const TextSpan& span : CommandLineArgumentSpans(line)) {
    args.push_back(line.substr(span.begin, span.size));
  }
  return args;
}

bool PathHasLostCharacters(const Text& path) {
  size_t i = 0;
  if (path.compare(0, 4, "\\\\?\\") == 0 || path.compare(0, 4, "\\\\.\\") == 0) i = 4;
  for (; i < path.size(); i += CharLen(path, i)) {
    if (path[i] == '?') return true;
  }
  return false;
}
