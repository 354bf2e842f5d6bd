#include <gtest/gtest.h>

#include "runtime/quoting.h"
#include "runtime/tool_paths.h"

namespace {

// Reads one argument back by the usual rules of Windows programs: quotes open and close, 2n
// backslashes before a quote give n and the quote counts, 2n+1 give n and a literal quote. In
// code page 936 a lead byte takes the byte behind it along, a second byte 0x5C included.
Text ReadBackOneArgument(const Text& line) {
  Text arg;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    size_t backslashes = 0;
    while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
    if (i < line.size() && line[i] == '"') {
      arg.append(backslashes / 2, '\\');
      if (backslashes % 2) {
        arg += '"';
      } else {
        quoted = !quoted;
      }
      continue;
    }
    arg.append(backslashes, '\\');
    if (i == line.size()) break;
    if (line[i] == ' ' && !quoted) return "<more than one argument>";
    arg += line[i];
    if (IsGbkLeadByte(static_cast<unsigned char>(line[i])) && i + 1 < line.size()) {
      arg += line[++i];
    }
  }
  return arg;
}

// True when every % stands outside the quotes and is followed by a quote, so that the text
// between two of them (a name the interpreter would look up) begins with a quote.
bool PercentsLeftAlone(const Text& line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == '%' && (quoted || i + 1 == line.size() || line[i + 1] != '"')) return false;
  }
  return true;
}

struct QuoteCase {
  const char* name;
  Text path;
  Text forInterpreter;
};
void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.name; }

class QuotedForInterpreterTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuotedForInterpreterTest, KeepsPercentsOutOfReachAndReadsBackAsThePath) {
  const Text line = QuotedForInterpreter(GetParam().path);
  EXPECT_EQ(line, GetParam().forInterpreter);
  EXPECT_TRUE(PercentsLeftAlone(line)) << line;
  EXPECT_EQ(ReadBackOneArgument(line), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Table, QuotedForInterpreterTest,
    ::testing::Values(
        QuoteCase{"NoPercentIsPlainlyQuoted", "D:\\My Apps\\a.apk", "\"D:\\My Apps\\a.apk\""},
        QuoteCase{"SpecialsStayInsideQuotes", "D:\\a&b ^c!d\\x.apk", "\"D:\\a&b ^c!d\\x.apk\""},
        QuoteCase{"Variable", "D:\\pk%TEMP%x\\a.apk", "\"D:\\pk\"%\"TEMP\"%\"x\\a.apk\""},
        QuoteCase{"LonePercent", "D:\\100%\\a.apk", "\"D:\\100\"%\"\\a.apk\""},
        QuoteCase{"DoublePercent", "D:\\a%%b.apk", "\"D:\\a\"%\"\"%\"b.apk\""},
        QuoteCase{"PercentAtBothEnds", "%a%", "\"\"%\"a\"%\"\""},
        QuoteCase{"BackslashBeforePercentIsDoubled", "D:\\%TEMP%\\a.apk",
                  "\"D:\\\\\"%\"TEMP\"%\"\\a.apk\""},
        QuoteCase{"ChineseWithPercent", "D:\\\xd6\xd0%PATH%\xce\xc4.apk",
                  "\"D:\\\xd6\xd0\"%\"PATH\"%\"\xce\xc4.apk\""},
        // 誠 is D5 5C: its second byte is no backslash, before a % or at the end.
        QuoteCase{"GbkSecondByteBackslashBeforePercent", "D:\\\xd5\\%TEMP%\\a.apk",
                  "\"D:\\\xd5\\\"%\"TEMP\"%\"\\a.apk\""},
        QuoteCase{"BackslashAfterGbkSecondByteBackslashIsDoubled", "D:\\\xd5\\\\%x",
                  "\"D:\\\xd5\\\\\\\"%\"x\""},
        QuoteCase{"GbkSecondByteBackslashAtTheEnd", "D:\\100%\\\xd5\\",
                  "\"D:\\100\"%\"\\\xd5\\\""}),
    [](const ::testing::TestParamInfo<QuoteCase>& info) { return info.param.name; });

TEST(QuotedTest, QuotesWholeAndDoublesTrailingBackslashes) {
  EXPECT_EQ(Quoted("C:\\my tool\\zip\\zip.exe"), "\"C:\\my tool\\zip\\zip.exe\"");
  EXPECT_EQ(Quoted("C:\\t%TEMP%x\\.tmp"), "\"C:\\t%TEMP%x\\.tmp\"");
  EXPECT_EQ(Quoted("C:\\"), "\"C:\\\\\"");
  EXPECT_EQ(ReadBackOneArgument(Quoted("C:\\")), "C:\\");
}

TEST(QuotedTest, GbkSecondByteBackslashIsNotDoubled) {
  const struct {
    Text path;
    Text quoted;
  } cases[] = {
      {"C:\\\xd5\\", "\"C:\\\xd5\\\""},              // 誠 at the end
      {"C:\\\xd5\\\\", "\"C:\\\xd5\\\\\\\""},        // 誠 and a backslash
      {"C:\\\x81\\\xd5\\", "\"C:\\\x81\\\xd5\\\""},  // 乗誠
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Quoted(c.path), c.quoted) << c.path;
    EXPECT_EQ(ReadBackOneArgument(Quoted(c.path)), c.path) << c.path;
  }
}

TEST(PathBelowForInterpreterTest, FullPathUnlessTheFolderHoldsAPercent) {
  EXPECT_EQ(PathBelow("C:\\my tool", kAdbFile), "C:\\my tool\\adb\\adb.exe");
  EXPECT_EQ(PathBelowForInterpreter("C:\\my tool", kAaptFile), "\"C:\\my tool\\apk\\aapt.exe\"");
  EXPECT_EQ(PathBelowForInterpreter("C:\\t%TEMP%x", kAaptFile), "\"apk\\aapt.exe\"");
  EXPECT_EQ(PathBelowForInterpreter("C:\\100%", "FBY"), "\"FBY\"");
}

}  // namespace
