// The same table runs natively (glibc iconv) and under Wine (the Win32 code pages).
#include <gtest/gtest.h>

#include <string>

#include "runtime/gbk.h"

namespace {

struct ReplacingCase {
  const char* name;
  std::string utf8;
  bool valid;
  Text gbk;
};

class Utf8ToGbkReplacingTest : public ::testing::TestWithParam<ReplacingCase> {};

TEST_P(Utf8ToGbkReplacingTest, GivesOneQuestionMarkForEachCharacterGbkLacks) {
  const ReplacingCase& c = GetParam();
  Text out = "stale";
  EXPECT_EQ(Utf8ToGbkReplacing(c.utf8, &out), c.valid);
  EXPECT_EQ(out, c.gbk);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8ToGbkReplacingTest,
    ::testing::Values(
        ReplacingCase{"Empty", "", true, ""},
        ReplacingCase{"Ascii", "Polite Droid's #1 & 100%", true, "Polite Droid's #1 & 100%"},
        ReplacingCase{"Chinese", "演示程序", true, "\xd1\xdd\xca\xbe\xb3\xcc\xd0\xf2"},
        ReplacingCase{"KoreanAndEmoji", "Polite 한국어 Droid 🙂", true, "Polite ??? Droid ?"},
        // An emoji is two UTF-16 units but one character.
        ReplacingCase{"EmojiBetweenChinese", "中🙂🙂文", true, "\xd6\xd0??\xce\xc4"},
        ReplacingCase{"EmojiAlone", "😀", true, "?"},
        // GBK has the Greek letters but not their accented forms.
        ReplacingCase{"AccentedGreek", "Ελληνικά", true,
                      "\xa6\xa5\xa6\xcb\xa6\xcb\xa6\xc7\xa6\xcd\xa6\xc9\xa6\xca?"},
        // A best-fit look-alike ("a", "n", "TM") would pass for the real letter.
        ReplacingCase{"NoBestFit", "ä ñ ™ é", true, "? ? ? \xa8\xa6"},
        ReplacingCase{"InvalidByte", "ab\xff", false, ""},
        ReplacingCase{"TruncatedSequence", "ab\xe4\xb8", false, ""},
        ReplacingCase{"OverlongSlash", "a\xc0\xaf", false, ""},
        ReplacingCase{"EncodedSurrogate", "a\xed\xa0\x80", false, ""},
        ReplacingCase{"InvalidAfterUnmappable", "한\xff", false, ""}),
    [](const ::testing::TestParamInfo<ReplacingCase>& info) { return info.param.name; });

TEST(Utf8ToGbk, StillRefusesWhatGbkLacks) {
  Text out = "stale";
  EXPECT_FALSE(Utf8ToGbk("Polite 한국어", &out));
  EXPECT_EQ(out, "");
  EXPECT_TRUE(Utf8ToGbk("中文", &out));
  EXPECT_EQ(out, "\xd6\xd0\xce\xc4");
}

}  // namespace
