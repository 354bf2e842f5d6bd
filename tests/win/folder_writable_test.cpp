// The test whether the tool can write its folder.
#include <gtest/gtest.h>

#include "runtime/files.h"
#include "tests/win/support/test_support.h"

namespace {

TEST(FolderWritableTest, TellsWritableFromNotAndLeavesNothingBehind) {
  const Text writable = MakeTempDir("writable \xd6\xd0\xce\xc4");  // "中文"
  const Text locked = MakeTempDir("locked");
  ASSERT_TRUE(WriteTextFile(writable + "\\.tmp.txt", "kept"));
  {
    UnwritableFolder unwritable(locked);
    ASSERT_TRUE(unwritable.Made());
    struct Case {
      Text dir;
      bool expected;
    };
    const Case cases[] = {
        {writable, true},
        {locked, false},
        {writable + "\\missing", false},
        {"", false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.dir);
      EXPECT_EQ(FolderWritable(c.dir), c.expected);
    }
  }
  // The probe went again, and what was there stays as it was.
  TextList left;
  for (const Text& name : FilesMatching(writable, "*")) {
    if (name != "." && name != "..") left.push_back(name);
  }
  EXPECT_EQ(left, TextList{".tmp.txt"});
  EXPECT_EQ(ReadTextFile(writable + "\\.tmp.txt"), "kept");
  // The flag went with the guard.
  EXPECT_TRUE(FolderDeleteAll(locked));
  FolderDeleteAll(writable);
}

}  // namespace
