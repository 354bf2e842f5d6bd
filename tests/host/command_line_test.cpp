/*
 * Checks how a command line is split into arguments, how those arguments are located inside the
 * line, and how a path is judged to have lost characters. Each table case gives an input and its
 * expected result. Together the cases pin down several rules: the first token is the program name
 * and is dropped, double quotes group blanks, a backslash never escapes, and a GBK lead byte
 * carries the byte after it into the same argument.
 */
#include <gtest/gtest.h>

#include "runtime/text.h"

namespace {

// One table row: the case name shown by the test runner, the whole command line as the program
// sees it, and the arguments expected after the program name.
struct SplitCase {
  const char* name;
  Text line;
  TextList args;
};

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

// The whole list is compared, so the order of the arguments and any empty ones from bare or
// unclosed quotes must match too.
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
        SplitCase{
            "QuotedProgramWithBlank", "\"C:\\Program Files\\qvapk.exe\" D:\\a.apk", {"D:\\a.apk"}},
        SplitCase{"UnquotedProgramWithBlankSpillsIntoArguments",
                  "C:\\Program Files\\qvapk.exe D:\\a.apk",
                  {"Files\\qvapk.exe", "D:\\a.apk"}},
        SplitCase{
            "QuotedArgumentKeepsBlanks", "x \"D:\\My Apps\\demo.apk\"", {"D:\\My Apps\\demo.apk"}},
        SplitCase{
            "UnquotedPathIsCutAtBlanks", "x D:\\My Apps\\demo.apk", {"D:\\My", "Apps\\demo.apk"}},
        SplitCase{"EmptyQuotes", "x \"\" b", {"", "b"}},
        SplitCase{"LoneQuoteAtEnd", "x a \"", {"a", ""}},
        SplitCase{"UnclosedQuoteRunsToEnd", "x \"a b", {"a b"}},
        SplitCase{"QuoteInsideWordOpensNewArgument", "x ab\"c d\"e", {"ab", "c d", "e"}},
        SplitCase{"ArgumentRightAfterClosingQuote", "x \"a\"b", {"a", "b"}},
        SplitCase{"ControlBytesSeparate",
                  "x a\tb\r\nc\x01"
                  "d",
                  {"a", "b", "c", "d"}},
        SplitCase{"RunsOfBlanks", "x    a     b   ", {"a", "b"}},
        SplitCase{"NoEscapeCharacter", "x \"a\\\" b\"", {"a\\", "b", ""}},
        SplitCase{"LeadByteTakesQuoteAlong", "x \"\xd5\x22 b\"", {"\xd5\x22 b"}},
        SplitCase{"LeadByteTakesBlankAlong", "x a\xb9\x20z q", {"a\xb9\x20z", "q"}},
        SplitCase{"LeadByteInProgramName", "C:\\\xb9\x20qv.exe a", {"a"}},
        SplitCase{"LeadByteAtVeryEnd", "x a\xb9", {"a\xb9"}},
        SplitCase{"OnlyOneBlankSkippedAfterQuotedProgram", "\"p.exe\"  a", {"a"}},
        SplitCase{"ProgramQuoteRightBeforeArgument", "\"p.exe\"a", {"a"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// In this line the second argument holds a blank that follows the lead byte B9, so it stays one
// argument and runs to the end of the line.
TEST(CommandLineArgumentSpans, PointIntoTheLineWithoutTheQuotes) {
  const Text line = "\"C:\\q v\\p.exe\" \"D:\\a b.apk\" x\xb9\x20y";
  const std::vector<TextSpan> spans = CommandLineArgumentSpans(line);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(line.substr(spans[0].begin, spans[0].size), "D:\\a b.apk");
  // The first span starts just after the opening quote, so the quotes are left out of its begin
  // and size.
  EXPECT_EQ(line[spans[0].begin - 1], '"');
  EXPECT_EQ(spans[1].begin + spans[1].size, line.size());
  EXPECT_EQ(line.substr(spans[1].begin), "x\xb9\x20y");
}

// A path and whether a question mark in it, outside any device prefix, is taken as a lost
// character.
struct LostCase {
  Text path;
  bool lost;
};

class PathHasLostCharactersTest : public ::testing::TestWithParam<LostCase> {};

TEST_P(PathHasLostCharactersTest, FindsAQuestionMarkOutsideTheDevicePrefix) {
  EXPECT_EQ(PathHasLostCharacters(GetParam().path), GetParam().lost) << GetParam().path;
}

// "\xb0\xa1" is a GBK character; "\x81\x3f" is no character of GBK, whose second byte is "?".
INSTANTIATE_TEST_SUITE_P(Table, PathHasLostCharactersTest,
                         ::testing::Values(LostCase{"D:\\apps\\a.apk", false}, LostCase{"", false},
                                           LostCase{"D:\\\xb0\xa1\\a.apk", false},
                                           LostCase{"D:\\???\\a.apk", true},
                                           LostCase{"D:\\K?se\\a.apk", true}, LostCase{"?", true},
                                           LostCase{"\\\\?\\D:\\apps\\a.apk", false},
                                           LostCase{"\\\\.\\D:\\apps\\a.apk", false},
                                           LostCase{"\\\\?\\D:\\??\\a.apk", true},
                                           LostCase{"\\?\\D:\\a.apk", true},
                                           LostCase{"D:\\\x81\x3f.apk", false}));

}  // namespace
