// The extractor splits its own command line: the system's splitter lives in shell32, and loading
// that library costs about half of the extractor's start.
#pragma once

#include <string>
#include <vector>

// The words of a command line, the program's name first. Blanks and tabs separate words; a
// double quote starts or ends a stretch in which they do not, and is itself dropped, so "" is an
// empty word. A file name cannot hold a double quote, so a backslash is always taken as it
// stands: a quoted folder that ends in one stays whole.
template <typename Char>
std::vector<std::basic_string<Char>> CommandLineWords(const Char* line) {
  std::vector<std::basic_string<Char>> words;
  std::basic_string<Char> word;
  bool inWord = false, quoted = false;
  for (const Char* p = line;; ++p) {
    const Char c = *p;
    if (c == 0 || (!quoted && (c == ' ' || c == '\t'))) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      if (c == 0) break;
    } else if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else {
      word += c;
      inWord = true;
    }
  }
  return words;
}
