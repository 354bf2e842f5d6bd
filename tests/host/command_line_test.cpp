#include <gtest/gtest.h>

#include "runtime/text.h"

namespace {

struct SplitCase {
  const char* name;
  Text line;
  TextList args;
};

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, GivesTheArgumentsBehindTheProgramName) {
  EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().args);
}

// "\xd5\x22" is a GBK character whose second byte is a double quote; "\xb9\x20" one whose second
// byte is a blank.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitCommandLineTest,
    ::testing::Values(
        SplitCase{"NoArguments", "C:\\qv\\qvapk.exe", {}},
        SplitCase{"QuotedProgramAlone", "\"C:\\q v\\qvapk.exe\"", {}},
        SplitCase{"PlainArgument", "qvapk.exe D:\\a.apk", {"D:\\a.apk"}},
        SplitCase{"QuotedProgramWithBlank", "\"C:\\Program Files\\qvapk.exe\" D:\\a.apk",
                  {"D:\\a.apk"}},
        SplitCase{"UnquotedProgramWithBlankSpillsIntoArguments",
                  "C:\\Program Files\\qvapk.exe D:\\a.apk", {"Files\\qvapk.exe", "D:\\a.apk"}},
        SplitCase{"QuotedArgumentKeepsBlanks", "x \"D:\\My Apps\\demo.apk\"",
                  {"D:\\My Apps\\demo.apk"}},
        SplitCase{"UnquotedPathIsCutAtBlanks", "x D:\\My Apps\\demo.apk",
                  {"D:\\My", "Apps\\demo.apk"}},
        SplitCase{"EmptyQuotes", "x \"\" b", {"", "b"}},
        SplitCase{"LoneQuoteAtEnd", "x a \"", {"a", ""}},
        SplitCase{"UnclosedQuoteRunsToEnd", "x \"a b", {"a b"}},
        SplitCase{"QuoteInsideWordOpensNewArgument", "x ab\"c d\"e", {"ab", "c d", "e"}},
        SplitCase{"ArgumentRightAfterClosingQuote", "x \"a\"b", {"a", "b"}},
        SplitCase{"ControlBytesSeparate", "x a\tb\r\nc\x01" "d", {"a", "b", "c", "d"}},
        SplitCase{"RunsOfBlanks", "x    a     b   ", {"a", "b"}},
        SplitCase{"NoEscapeCharacter", "x \"a\\\" b\"", {"a\\", "b", ""}},
        SplitCase{"LeadByteTakesQuoteAlong", "x \"\xd5\x22 b\"", {"\xd5\x22 b"}},
        SplitCase{"LeadByteTakesBlankAlong", "x a\xb9\x20z q", {"a\xb9\x20z", "q"}},
        SplitCase{"LeadByteInProgramName", "C:\\\xb9\x20qv.exe a", {"a"}},
        SplitCase{"LeadByteAtVeryEnd", "x a\xb9", {"a\xb9"}},
        SplitCase{"OnlyOneBlankSkippedAfterQuotedProgram", "\"p.exe\"  a", {"a"}},
        SplitCase{"ProgramQuoteRightBeforeArgument", "\"p.exe\"a", {"a"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(TextFind, CountsFromOneAndStepsOverWholeGbkCharacters) {
  EXPECT_EQ(TextFind("abcabc", "bc"), 2);
  EXPECT_EQ(TextFind("abcabc", "bc", 3), 5);
  EXPECT_EQ(TextFind("abc", "x"), -1);
  EXPECT_EQ(TextFind("abc", ""), -1);
  // "\xb0\x61" is one character whose second byte looks like 'a'.
  EXPECT_EQ(TextFind("\xb0" "a" "a", "a"), 3);
  EXPECT_EQ(TextFind("\xb0" "abc", "abc"), -1);
  // 0x80 and 0xFF lead a character here too.
  EXPECT_EQ(TextFind("\x80" "a" "a", "a"), 3);
  EXPECT_EQ(TextFind("\xff" "a" "a", "a"), 3);
}

TEST(TextFindLastByte, IgnoresSecondBytesOfDoubleByteCharacters) {
  // "\x81\x5c" is a GBK character whose second byte is a backslash.
  EXPECT_EQ(TextFindLastByte("C:\\a\\b.exe", '\\'), 5);
  EXPECT_EQ(TextFindLastByte("C:\\\x81\x5c" "b.exe", '\\'), 3);
  EXPECT_EQ(TextFindLastByte("abc", '\\'), -1);
}

TEST(TextPiece, EmptyOutsideAndCutAtTheEnd) {
  EXPECT_EQ(TextPiece("abcdef", 2, 3), "bcd");
  EXPECT_EQ(TextPiece("abcdef", 5, 10), "ef");
  EXPECT_EQ(TextPiece("abcdef", 7, 1), "");
  EXPECT_EQ(TextPiece("abcdef", 0, 2), "");
  EXPECT_EQ(TextPiece("abcdef", 1, 0), "");
  EXPECT_EQ(TextFrom("abcdef", 4), "def");
  EXPECT_EQ(TextFrom("abcdef", 9), "");
}

TEST(TextTrim, RemovesAsciiBlanksAndIdeographicSpaces) {
  EXPECT_EQ(TextTrim("  \t a b \r\n"), "a b");
  EXPECT_EQ(TextTrim("\xa1\xa1 a \xa1\xa1"), "a");
  EXPECT_EQ(TextTrim("   "), "");
  // A character ending in 0xA1 followed by 0xA1 0x41 is not an ideographic space.
  EXPECT_EQ(TextTrim("\xb0\xa1"), "\xb0\xa1");
  EXPECT_EQ(TextTrim("x\xb0\xa1 "), "x\xb0\xa1");
}

TEST(TextListAt, NumbersFromOne) {
  TextList list = {"a", "b"};
  EXPECT_EQ(TextListAt(list, 1), "a");
  EXPECT_EQ(TextListAt(list, 2), "b");
  EXPECT_EQ(TextListAt(list, 0), "");
  EXPECT_EQ(TextListAt(list, 3), "");
}

}  // namespace
