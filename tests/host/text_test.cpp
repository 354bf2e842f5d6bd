#include <gtest/gtest.h>

#include "runtime/text.h"

namespace {

TEST(TextFind, CountsFromOneAndStepsOverWholeGbkCharacters) {
  EXPECT_EQ(TextFind("abcabc", "bc"), 2);
  EXPECT_EQ(TextFind("abcabc", "bc", 3), 5);
  EXPECT_EQ(TextFind("abcabc", "abc", 2), 4);
  EXPECT_EQ(TextFind("abc", "abc", 0), 1);  // a start below 1 counts as 1
  EXPECT_EQ(TextFind("abc", "c", 4), -1);   // a start beyond the end finds nothing
  EXPECT_EQ(TextFind("abc", "x"), -1);
  EXPECT_EQ(TextFind("abc", ""), -1);
  // "\xb0\x61" and "\x81\x61" are one character each, whose second byte looks like 'a'.
  EXPECT_EQ(TextFind("\xb0"
                     "a"
                     "a",
                     "a"),
            3);
  EXPECT_EQ(TextFind("\xb0"
                     "abc",
                     "abc"),
            -1);
  EXPECT_EQ(TextFind("\x81"
                     "ab",
                     "ab"),
            -1);
  EXPECT_EQ(TextFind("x\x81"
                     "ab",
                     "b"),
            4);
  // 0x80 and 0xFF lead a character here too.
  EXPECT_EQ(TextFind("\x80"
                     "a"
                     "a",
                     "a"),
            3);
  EXPECT_EQ(TextFind("\xff"
                     "a"
                     "a",
                     "a"),
            3);
}

TEST(TextFindLastByte, IgnoresSecondBytesOfDoubleByteCharacters) {
  // "\x81\x5c" is a GBK character whose second byte is a backslash.
  EXPECT_EQ(TextFindLastByte("C:\\a\\b.exe", '\\'), 5);
  EXPECT_EQ(TextFindLastByte("C:\\\x81\x5c"
                             "b.exe",
                             '\\'),
            3);
  EXPECT_EQ(TextFindLastByte("abc", '\\'), -1);
}

TEST(TextPiece, CountsFromOneAndIsEmptyOutsideAndCutAtTheEnd) {
  EXPECT_EQ(TextPiece("abcdef", 2, 3), "bcd");
  EXPECT_EQ(TextPiece("abcdef", 5, 10), "ef");
  EXPECT_EQ(TextPiece("abcdef", 7, 1), "");
  EXPECT_EQ(TextPiece("abcdef", 0, 2), "");
  EXPECT_EQ(TextPiece("abcdef", 1, 0), "");
  EXPECT_EQ(TextPiece("abcdef", 2, 0), "");
  EXPECT_EQ(TextFrom("abcdef", 4), "def");
  EXPECT_EQ(TextFrom("abcdef", 9), "");
}

// The package path and the device list's pieces share one trim: the ASCII blank, tab, CR, LF and
// the GBK ideographic space (A1 A1) go from both ends; what lies between stays.
TEST(TextTrim, RemovesBlanksTabsLineBreaksAndIdeographicSpacesAtBothEnds) {
  EXPECT_EQ(TextTrim("  \t a b \r\n"), "a b");
  EXPECT_EQ(TextTrim("\r\n\tAB12\tdevice\r\n"), "AB12\tdevice");
  EXPECT_EQ(TextTrim("\xa1\xa1 a \xa1\xa1"), "a");
  EXPECT_EQ(TextTrim("\xa1\xa1  a b \xa1\xa1 "), "a b");
  EXPECT_EQ(TextTrim("\xa1\xa1\xa1\xa1"), "");
  EXPECT_EQ(TextTrim("   "), "");
  EXPECT_EQ(TextTrim(" \t\r\n"), "");
  // 啊 ("\xb0\xa1") ends in 0xA1: with one more 0xA1 behind it there is no ideographic space.
  EXPECT_EQ(TextTrim("\xb0\xa1"), "\xb0\xa1");
  EXPECT_EQ(TextTrim("x\xb0\xa1 "), "x\xb0\xa1");
  EXPECT_EQ(TextTrim("x\xb0\xa1\xa1"), "x\xb0\xa1\xa1");
  EXPECT_EQ(TextTrim("x\xb0\xa1\xa1\xa1"), "x\xb0\xa1");
}

TEST(TextListAt, NumbersFromOne) {
  TextList list = {"a", "b"};
  EXPECT_EQ(TextListAt(list, 1), "a");
  EXPECT_EQ(TextListAt(list, 2), "b");
  EXPECT_EQ(TextListAt(list, 0), "");
  EXPECT_EQ(TextListAt(list, 3), "");
}

}  // namespace
