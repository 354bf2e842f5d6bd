// Texts, byte blocks and text lists as the tool uses them, and the GBK-aware text routines.
//
// A Text is a string of GBK bytes (code page 936). Positions that the tool's routines take and
// give count from 1, and a search that finds nothing gives -1; the translation to 0-based
// indexing happens inside these routines and nowhere else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Text = std::string;
using Bytes = std::vector<unsigned char>;
using TextList = std::vector<Text>;

// True when the byte opens a two-byte GBK character.
inline bool IsGbkLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// Finds key in s, starting at 1-based position start, stepping over whole GBK characters (a
// byte of 0x80 and above with the byte behind it) so the second byte of a character never begins
// a match. Exact bytes; gives -1 when not found.
int TextFind(const Text& s, const Text& key, int start = 1);

// Finds the last occurrence of one ASCII byte, stepping by GBK characters; -1 when absent.
int TextFindLastByte(const Text& s, char c);

// The piece of count bytes from 1-based position start. A piece starting outside the text is
// empty; one running past the end is cut there.
Text TextPiece(const Text& s, int start, int count);

// The rest of the text from 1-based position start.
Text TextFrom(const Text& s, int start);

// Removes blanks from both ends: ASCII blank, tab, CR, LF and the GBK ideographic space A1 A1.
Text TextTrim(const Text& s);

// Element i of a list numbered from 1; the empty text outside the list.
const Text& TextListAt(const TextList& list, int i);

inline Text TextFromInt(long long v) { return std::to_string(v); }

inline Text TextFromBytes(const Bytes& b) { return Text(b.begin(), b.end()); }
inline Bytes BytesFromText(const Text& s) { return Bytes(s.begin(), s.end()); }

// Splits a process command line into its arguments, skipping the program name: bytes of 32 and
// below separate, a double-quoted argument keeps its blanks and loses its quotes, a lead byte of
// 128 and above takes the byte behind it along, and there is no escape character.
TextList SplitCommandLine(const Text& commandLine);

// Where SplitCommandLine finds each argument: its first byte (0-based) and its length, quotes
// not included.
struct TextSpan {
  size_t begin;
  size_t size;
};
std::vector<TextSpan> CommandLineArgumentSpans(const Text& commandLine);

// True when a path holds a "?" outside a leading "\\?\" or "\\.\": no file name can hold one,
// and it is what the conversion into GBK puts for each character that GBK lacks.
bool PathHasLostCharacters(const Text& path);
