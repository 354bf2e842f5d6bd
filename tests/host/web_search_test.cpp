#include <gtest/gtest.h>

#include <string>

#include "app/badging.h"
#include "app/web_search.h"

namespace {

TEST(WebSearchTarget, PutsTheWholeLabelBehindTheSearchKey) {
  const Text address = WebSearchAddress;
  ASSERT_GE(address.size(), 5u);
  EXPECT_EQ(address.substr(address.size() - 5), "word=");
  const struct {
    Text label;
    Text query;
  } cases[] = {
      {"", ""},  // no package read: the address alone
      {"Demo-1.0_b~", "Demo-1.0_b~"},
      {"My App", "My%20App"},
      // Characters that would end or change the query go encoded.
      {"Tom & Jerry #1 100%+", "Tom%20%26%20Jerry%20%231%20100%25%2B"},
      {"a=b?c/d", "a%3Db%3Fc%2Fd"},
      // GBK "演示程序" goes as its UTF-8 bytes, which the page is told to expect.
      {"\xd1\xdd\xca\xbe\xb3\xcc\xd0\xf2", "%E6%BC%94%E7%A4%BA%E7%A8%8B%E5%BA%8F"},
      {"Bob's \xd6\xd0", "Bob%27s%20%E4%B8%AD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WebSearchTarget(c.label), address + c.query) << c.label;
  }
}

TEST(WebSearchTarget, BytesThatAreNotGbkStillGoEncoded) {
  // A lone lead byte cannot be converted; it is encoded as it is rather than dropped.
  EXPECT_EQ(WebSearchTarget("A\x81"), Text(WebSearchAddress) + "A%81");
}

// From aapt's bytes through the badging read to the label and to what the search opens.
TEST(WebSearchTarget, SearchesForTheLabelAsTheBadgingReadGivesIt) {
  const struct {
    std::string aaptLabel;  // UTF-8, as aapt prints it
    Text label;             // GBK
    Text query;
  } cases[] = {
      {"Bob's App", "Bob's App", "Bob%27s%20App"},
      {"Tom & Jerry #1 100%", "Tom & Jerry #1 100%", "Tom%20%26%20Jerry%20%231%20100%25"},
      {"x' icon='../../e.png", "x' icon='../../e.png", "x%27%20icon%3D%27..%2F..%2Fe.png"},
      {"演示程序", "\xd1\xdd\xca\xbe\xb3\xcc\xd0\xf2", "%E6%BC%94%E7%A4%BA%E7%A8%8B%E5%BA%8F"},
      {"Polite 한국어 Droid 🙂", "Polite ??? Droid ?", "Polite%20%3F%3F%3F%20Droid%20%3F"},
      {"中文 🙂's #", "\xd6\xd0\xce\xc4 ?'s #", "%E4%B8%AD%E6%96%87%20%3F%27s%20%23"},
      {"bad \xff", "", ""},  // invalid UTF-8: no label, the address alone
  };
  for (const auto& c : cases) {
    const std::string output = "package: name='p'\napplication-label:'" + c.aaptLabel +
                               "'\napplication: label='" + c.aaptLabel + "' icon='res/a.png'\n";
    BadgingValues v = ParseBadging(Bytes(output.begin(), output.end()));
    EXPECT_EQ(v.Label, c.label) << c.aaptLabel;
    EXPECT_EQ(v.IconEntryUtf8, "res/a.png") << c.aaptLabel;
    EXPECT_EQ(WebSearchTarget(v.Label), WebSearchAddress + c.query) << c.aaptLabel;
  }
}

}  // namespace
