// The check at the program's start that it can name its own folder.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "app/texts.h"
#include "tests/win/support/test_support.h"

namespace {

// Each case pairs a program path with whether its folder is usable and, when it is not, the folder
// the single box shows; a '?' in a folder name or in the file name alone makes the path unusable,
// while a long-path prefix or a GBK-encoded folder name stays usable.
TEST(ProgramFolderUsable, APathWithLostCharactersGivesOneBoxWithTheFolder) {
  RecordBoxes();
  const struct {
    Text programPath;
    bool usable;
    Text folderShown;
  } cases[] = {
      {"C:\\tools\\qvapk.exe", true, ""},
      {"C:\\QV \xb9\xa4\xbe\xdf\\qvapk.exe", true, ""},  // QV 工具
      {"\\\\?\\C:\\tools\\qvapk.exe", true, ""},
      {"C:\\??\\qvapk.exe", false, "C:\\??"},
      {"D:\\K?se\\QV\\qvapk.exe", false, "D:\\K?se\\QV"},
      {"D:\\tools\\qv??.exe", false, "D:\\tools"},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so that a box from an earlier path cannot count toward this one.
    g_boxes.clear();
    EXPECT_EQ(ProgramFolderUsable(c.programPath), c.usable) << c.programPath;
    if (c.usable) {
      EXPECT_TRUE(g_boxes.empty()) << c.programPath;
    } else {
      ASSERT_EQ(g_boxes.size(), 1u) << c.programPath;
      EXPECT_EQ(g_boxes[0], Box(kToolDirUnusable + ("\r\n" + c.folderShown), kCaptionInfo));
    }
  }
  EndAppTest();
}

}  // namespace
