#include <gtest/gtest.h>

#include <string>

#include "app/badging.h"
#include "runtime/device_names.h"
#include "runtime/gbk.h"
#include "runtime/text.h"

namespace {

using namespace std::string_literals;

// GBK spellings of the texts below (this source file is UTF-8).
const Text kGbkDemo = "\xd1\xdd\xca\xbe\xb3\xcc\xd0\xf2";    // 演示程序
const Text kGbkChineseEdition = "\xd6\xd0\xce\xc4\xb0\xe6";  // 中文版

Bytes Utf8(const std::string& s) { return Bytes(s.begin(), s.end()); }

// --- ParseBadging over aapt's UTF-8 output ---------------------------------------------------

// What aapt prints for a package with Chinese, English and Korean labels: the Korean one has no
// GBK form, which must not cost the Chinese label or the icon.
const std::string kMultiLanguageOutput =
    "package: name='com.example.demo' versionCode='1' versionName='1.0'\n"
    "sdkVersion:'8'\n"
    "application-label:'演示程序'\n"
    "application-label-en:'Demo'\n"
    "application-label-ko:'데모'\n"
    "application-icon-160:'res/drawable-mdpi/icon.png'\n"
    "application: label='演示程序' icon='res/drawable-mdpi/icon.png'\n"
    "launchable-activity: name='com.example.demo.Main'  label='' icon=''\n"
    "locales: '--_--' 'en' 'ko' 'zh'\n";

TEST(ParseBadging, KeepsLabelAndIconWhenAnotherLanguageHasNoGbkForm) {
  Text whole;
  ASSERT_FALSE(Utf8ToGbk(kMultiLanguageOutput, &whole));  // converting it whole would fail
  BadgingValues v = ParseBadging(Utf8(kMultiLanguageOutput));
  EXPECT_EQ(v.Label, kGbkDemo);
  EXPECT_EQ(v.IconEntryUtf8, "res/drawable-mdpi/icon.png");
}

struct BadgingCase {
  const char* name;
  std::string output;
  Text label;
  std::string icon;  // as aapt printed it
};

class ParseBadgingTest : public ::testing::TestWithParam<BadgingCase> {};

TEST_P(ParseBadgingTest, TakesLabelAndIconEntry) {
  BadgingValues v = ParseBadging(Utf8(GetParam().output));
  EXPECT_EQ(v.Label, GetParam().label);
  EXPECT_EQ(v.IconEntryUtf8, GetParam().icon);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseBadgingTest,
    ::testing::Values(
        BadgingCase{"Plain", "application: label='Demo' icon='res/drawable-hdpi/icon.png'\n",
                    "Demo", "res/drawable-hdpi/icon.png"},
        // 中文版 is nine UTF-8 bytes: read as GBK pairs, its last byte would swallow the
        // closing apostrophe.
        BadgingCase{"OddLengthChineseLabel", "application: label='中文版' icon='res/a.png'\n",
                    kGbkChineseEdition, "res/a.png"},
        // aapt does not escape the apostrophe: the label ends at the last icon key of the line.
        BadgingCase{"ApostropheInLabel",
                    "application: label='Bob's App' icon='res/drawable-hdpi/icon.png'\n",
                    "Bob's App", "res/drawable-hdpi/icon.png"},
        BadgingCase{"IconKeyInsideLabelDoesNotChooseTheIcon",
                    "application: label='x' icon='../../e.png' icon='res/a.png'\n",
                    "x' icon='../../e.png", "res/a.png"},
        BadgingCase{"BannerAfterIcon",
                    "application: label='A' icon='res/a.png' banner='res/b.png'\n", "A",
                    "res/a.png"},
        BadgingCase{"BackslashStaysAsAaptWroteIt",
                    "application: label='Tom\\'s' icon='res/a.png'\n", "Tom\\'s", "res/a.png"},
        BadgingCase{"WindowsLineEnds",
                    "sdkVersion:'8'\r\napplication: label='Demo' icon='res/a.png'\r\n", "Demo",
                    "res/a.png"},
        BadgingCase{"LastLineWithoutLineEnd", "application: label='Demo' icon='res/a.png'", "Demo",
                    "res/a.png"},
        // The application-label lines come first and may hold the key; only a line that begins
        // with it counts.
        BadgingCase{"KeyInsideAnEarlierLabelLine",
                    "application-label:'a application: label='b' icon='../x.png''\n"
                    "application: label='a application: label='b' icon='../x.png'' "
                    "icon='res/a.png'\n",
                    "a application: label='b' icon='../x.png'", "res/a.png"},
        BadgingCase{"NoApplicationLineButOtherIcons",
                    "application-label:'Demo'\napplication-icon-160:'res/a.png'\n"
                    "launchable-activity: name='M'  label='' icon='res/c.png'\n",
                    "", "res/drawable-hdpi/icon.png"},
        BadgingCase{"ApplicationLineWithoutIcon", "application: label='Demo'\n", "Demo",
                    "res/drawable-hdpi/icon.png"},
        BadgingCase{"IconWithoutClosingApostrophe", "application: label='A' icon='res/a.png\n", "A",
                    "res/drawable-hdpi/icon.png"},
        // Each character that GBK lacks is one "?"; the rest of the label stays.
        BadgingCase{"LabelWithoutGbkFormKeepsWhatGbkHolds",
                    "application: label='데모 😀' icon='res/b.png'\n", "?? ?", "res/b.png"},
        // The package read refuses it; the name stays as aapt printed it.
        BadgingCase{"IconNameWithoutGbkFormStaysAsPrinted",
                    "application: label='Demo' icon='res/데모.png'\n", "Demo", "res/데모.png"},
        BadgingCase{"InvalidUtf8InLabelEmptiesOnlyTheLabel",
                    "application: label='a\xff' icon='res/b.png'\n", "", "res/b.png"},
        BadgingCase{"InvalidUtf8ElsewhereCostsNothing",
                    "application-label-xx:'\xc3('\napplication: label='Demo' icon='res/b.png'\n",
                    "Demo", "res/b.png"},
        BadgingCase{"EmptyIconGetsTheDefault", "application: label='Demo' icon=''\n", "Demo",
                    "res/drawable-hdpi/icon.png"},
        BadgingCase{"FirstIconKeyCountsEvenWhenEmpty",
                    "application: label='Demo' icon=''\nlaunchable-activity: icon='res/x.png'\n",
                    "Demo", "res/drawable-hdpi/icon.png"},
        BadgingCase{"AdaptiveIconNameIsTakenAsItIs",
                    "application: label='A' icon='res/mipmap-anydpi-v26/ic_launcher.xml'\n", "A",
                    "res/mipmap-anydpi-v26/ic_launcher.xml"},
        // Only the first application line counts, and only a line that begins with the key.
        BadgingCase{"FirstApplicationLineOnly",
                    "application: label='one' icon='res/a.png'\n"
                    "application: label='two' icon='res/b.png'\n",
                    "one", "res/a.png"},
        BadgingCase{"ByteBeforeTheKeyLeavesTheLineOut",
                    "\x81"
                    "application: label='fake' icon='res/f.png'\n"
                    "application: label='real' icon='res/r.png'\n",
                    "real", "res/r.png"},
        BadgingCase{"KeyCaseMatters", "Application: Label='Demo' icon='res/a.png'\n", "",
                    "res/drawable-hdpi/icon.png"},
        BadgingCase{"LabelWithoutClosingApostrophe", "application: label='Demo\n", "",
                    "res/drawable-hdpi/icon.png"},
        BadgingCase{"KeyAtTheEnd", "application: label='", "", "res/drawable-hdpi/icon.png"},
        BadgingCase{"NoKeys", "package: name='x'\n", "", "res/drawable-hdpi/icon.png"},
        BadgingCase{"EmptyOutput", "", "", "res/drawable-hdpi/icon.png"},
        BadgingCase{"ZeroByteEndsTheOutput",
                    "package: name='x'\n\0application: label='A' icon='b'\n"s, "",
                    "res/drawable-hdpi/icon.png"}),
    [](const ::testing::TestParamInfo<BadgingCase>& info) { return info.param.name; });

TEST(ParseBadging, GivesTheIconEntryAsAaptPrintedIt) {
  const struct {
    std::string output;
    std::string utf8;
  } cases[] = {
      {"application: label='A' icon='res/a.png'\n", "res/a.png"},
      {"application: label='A' icon='res/drawable/图标.png'\n", "res/drawable/图标.png"},
      // No GBK form: the name is still there, for the package read to refuse.
      {"application: label='A' icon='res/데모.png'\n", "res/데모.png"},
      {"application: label='A' icon=''\n", kDefaultIconEntry},
      {"", kDefaultIconEntry},
  };
  for (const auto& c : cases) {
    BadgingValues v = ParseBadging(Utf8(c.output));
    EXPECT_EQ(v.IconEntryUtf8, c.utf8) << c.output;
  }
}

// --- IsSafeEntryName ---------------------------------------------------------------------------

struct EntryCase {
  const char* name;
  Text entry;
  bool safe;
};

class SafeEntryNameTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(SafeEntryNameTest, RefusesNamesThatLeaveTheFolder) {
  EXPECT_EQ(IsSafeEntryName(GetParam().entry), GetParam().safe) << GetParam().entry;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SafeEntryNameTest,
    ::testing::Values(
        EntryCase{"Usual", "res/drawable-hdpi/icon.png", true},
        EntryCase{"Mipmap", "res/mipmap-anydpi-v26/ic_launcher.xml", true},
        EntryCase{"DotSegment", "res/./icon.png", true},
        EntryCase{"DotsInsideNames", "res/..icon/a..b..png", true},
        EntryCase{"GbkName", "res/\xcd\xbc\xb1\xea.png", true},
        // 0x81 0x5C is one character whose second byte is a backslash: no separator there.
        EntryCase{"GbkSecondByteBackslashIsNoSeparator", "\x81\\..\\icon.png", true},
        EntryCase{"Empty", "", false}, EntryCase{"SlashAbsolute", "/etc/icon.png", false},
        EntryCase{"BackslashAbsolute", "\\Windows\\icon.png", false},
        EntryCase{"UncPath", "//server/share/icon.png", false},
        EntryCase{"DriveLetter", "C:/icon.png", false},
        EntryCase{"DriveRelative", "c:icon.png", false},
        EntryCase{"Stream", "icon.png:hidden", false},
        EntryCase{"DotDotFirst", "../icon.png", false},
        EntryCase{"DotDotInside", "res/../../icon.png", false},
        EntryCase{"DotDotBackslashes", "res\\..\\..\\icon.png", false},
        EntryCase{"DotDotMixedSlashes", "res/..\\icon.png", false},
        EntryCase{"DotDotLast", "res/..", false}, EntryCase{"DotDotAlone", "..", false},
        EntryCase{"ThreeDots", "res/.../icon.png", false},
        EntryCase{"DotDotBlank", "res/.. /icon.png", false},
        EntryCase{"DeviceName", "res/COM1", false},
        EntryCase{"DeviceNameWithExtensionAnyCase", "res/lpt9.png", false},
        EntryCase{"DeviceFolder", "con/icon.png", false},
        EntryCase{"NulWithBlank", "res/NUL .png", false},
        EntryCase{"DeviceZero", "res/COM0.png", false},
        EntryCase{"DeviceLikeNames", "res/COM10.png/console/nul1/COMA/LPT", true}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return info.param.name; });

// --- IsWindowsDeviceName, narrow (GBK) and wide (UTF-16) ---------------------------------------

TEST(WindowsDeviceName, RefusesEveryReservedNameInBothForms) {
  const struct {
    std::wstring name;
    bool device;
  } cases[] = {
      {L"CON", true},       {L"prn.txt", true},       {L"Aux", true},
      {L"nul .png", true},  {L"COM1", true},          {L"lpt9.png", true},
      {L"COM0", true},      {L"lpt0.x", true},        {L"COM\u00B9", true},
      {L"LPT\u00B2", true}, {L"com\u00B3.png", true}, {L"COM10", false},
      {L"LPT", false},      {L"CONSOLE", false},      {L"NUL1", false},
      {L"COMA", false},     {L"COM\u2074", false},    {L"", false},
      {L"icon.png", false}, {L"\u56FE\u6807", false},
  };
  for (const auto& c : cases) {
    const std::wstring& w = c.name;
    EXPECT_EQ(IsWindowsDeviceName(w.data(), w.data() + w.size()), c.device)
        << "wide case " << (&c - cases);
    // The narrow form: GBK has no superscript digits, and a byte of the same value after COM or
    // LPT is refused too.
    std::string narrow;
    bool asciiOrLatin1 = true;
    for (wchar_t ch : w) {
      if (ch > 0xFF) asciiOrLatin1 = false;
      narrow += static_cast<char>(ch);
    }
    if (!asciiOrLatin1) continue;
    EXPECT_EQ(IsWindowsDeviceName(narrow.data(), narrow.data() + narrow.size()), c.device)
        << "narrow case " << (&c - cases);
  }
  // A GBK character whose first byte is B9 is a name, not a superscript.
  const Text guo = "COM\xb9\xfa";  // COM国
  EXPECT_FALSE(IsWindowsDeviceName(guo.data(), guo.data() + guo.size()));
}

}  // namespace
