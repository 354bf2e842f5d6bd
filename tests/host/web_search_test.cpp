#include <gtest/gtest.h>

#include "app/web_search.h"

namespace {

TEST(WebSearchTarget, AppendsTheLabelUnchangedBehindTheSearchKey) {
  const Text address = WebSearchAddress;
  ASSERT_GE(address.size(), 5u);
  EXPECT_EQ(address.substr(address.size() - 5), "word=");
  EXPECT_EQ(WebSearchTarget(""), address);
  // Blanks, GBK bytes ("演示") and URL characters go in as they are.
  EXPECT_EQ(WebSearchTarget("My App"), address + "My App");
  EXPECT_EQ(WebSearchTarget("\xd1\xdd\xca\xbe&x"), address + "\xd1\xdd\xca\xbe&x");
}

}  // namespace
