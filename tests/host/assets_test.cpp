// The embedded pictures are read by code that expects exact formats: the document icon is written
// out byte for byte as the shell's icon, the tile is decoded as a plain 24-bit BMP and the
// background by a baseline JPEG decoder. These checks catch a regenerated asset that drifts.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> ReadAsset(const std::string& name) {
  std::ifstream in(std::string(QVAPK_SOURCE_DIR) + "/assets/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t Le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return Le16(b, at) | static_cast<uint32_t>(Le16(b, at + 2)) << 16;
}
uint32_t Be16(const std::vector<uint8_t>& b, size_t at) { return b[at] << 8 | b[at + 1]; }

class IconAsset : public ::testing::TestWithParam<const char*> {};

// One 64x64 image of 32 bits per pixel stored as a bitmap: 6 + 16 + 40 + 16,384 + 512 bytes.
TEST_P(IconAsset, HoldsOne64x64BitmapImageWithAlphaAndMatchingMask) {
  const std::vector<uint8_t> ico = ReadAsset(GetParam());
  ASSERT_EQ(ico.size(), 16958u);
  EXPECT_EQ(Le16(ico, 0), 0u);  // reserved
  EXPECT_EQ(Le16(ico, 2), 1u);  // icon, not cursor
  EXPECT_EQ(Le16(ico, 4), 1u);  // one image
  EXPECT_EQ(ico[6], 64);        // width
  EXPECT_EQ(ico[7], 64);        // height
  EXPECT_EQ(ico[8], 0);         // no palette
  EXPECT_EQ(ico[9], 0);
  EXPECT_EQ(Le16(ico, 10), 1u);  // planes
  EXPECT_EQ(Le16(ico, 12), 32u);
  EXPECT_EQ(Le32(ico, 14), 16936u);
  EXPECT_EQ(Le32(ico, 18), 22u);

  const size_t bih = 22;
  EXPECT_EQ(Le32(ico, bih), 40u);
  EXPECT_EQ(Le32(ico, bih + 4), 64u);
  EXPECT_EQ(Le32(ico, bih + 8), 128u);  // colour rows plus mask rows
  EXPECT_EQ(Le16(ico, bih + 12), 1u);
  EXPECT_EQ(Le16(ico, bih + 14), 32u);
  EXPECT_EQ(Le32(ico, bih + 16), 0u);  // BI_RGB

  // Fully transparent pixels are masked, every other pixel is not: old renderers that ignore
  // alpha then show the same outline.
  const size_t pixels = bih + 40, mask = pixels + 64 * 64 * 4;
  int transparent = 0, opaque = 0;
  for (int row = 0; row < 64; ++row) {
    for (int x = 0; x < 64; ++x) {
      const uint8_t alpha = ico[pixels + (row * 64 + x) * 4 + 3];
      const bool masked = (ico[mask + row * 8 + x / 8] >> (7 - x % 8)) & 1;
      EXPECT_EQ(masked, alpha == 0) << "row " << row << " column " << x;
      transparent += alpha == 0;
      opaque += alpha == 255;
    }
  }
  // A picture on a transparent surround, not an empty or a fully opaque square.
  EXPECT_GT(transparent, 0);
  EXPECT_GT(opaque, 64 * 64 / 4);
  // The corners are see-through.
  EXPECT_EQ(ico[pixels + 3], 0);
  EXPECT_EQ(ico[pixels + (63 * 64 + 63) * 4 + 3], 0);
}

INSTANTIATE_TEST_SUITE_P(Assets, IconAsset, ::testing::Values("docicon.ico", "program.ico"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           const std::string file = info.param;
                           return file.substr(0, file.find('.'));
                         });

TEST(TileAsset, Is389By399UncompressedTwentyFourBitBmp) {
  const std::vector<uint8_t> bmp = ReadAsset("tile.bmp");
  const uint32_t stride = (389 * 3 + 3) & ~3u;
  ASSERT_EQ(bmp.size(), 54 + stride * 399);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(Le32(bmp, 2), bmp.size());
  EXPECT_EQ(Le32(bmp, 10), 54u);
  EXPECT_EQ(Le32(bmp, 14), 40u);
  EXPECT_EQ(Le32(bmp, 18), 389u);
  EXPECT_EQ(Le32(bmp, 22), 399u);  // positive: rows run bottom to top
  EXPECT_EQ(Le16(bmp, 26), 1u);
  EXPECT_EQ(Le16(bmp, 28), 24u);
  EXPECT_EQ(Le32(bmp, 30), 0u);  // BI_RGB
  // Lighter towards the top right than at the bottom left (inside the outline).
  const size_t bottomLeft = 54 + 1 * stride + 1 * 3;
  const size_t topRight = 54 + 397 * stride + 387 * 3;
  EXPECT_GT(bmp[topRight], bmp[bottomLeft]);
}

TEST(BackgroundAsset, IsBaselineJfif102With1920x1080ThreeComponents) {
  const std::vector<uint8_t> jpg = ReadAsset("background.jpg");
  ASSERT_GT(jpg.size(), 20u);
  EXPECT_EQ(Be16(jpg, 0), 0xFFD8u);  // SOI
  EXPECT_EQ(Be16(jpg, 2), 0xFFE0u);  // APP0 right after it
  EXPECT_EQ(std::string(jpg.begin() + 6, jpg.begin() + 11), std::string("JFIF\0", 5));
  EXPECT_EQ(jpg[11], 1);
  EXPECT_EQ(jpg[12], 2);
  EXPECT_EQ(Be16(jpg, jpg.size() - 2), 0xFFD9u);  // EOI

  // Walk the segments up to the first scan.
  int baselineFrames = 0, otherFrames = 0;
  bool scan = false;
  size_t at = 2;
  while (at + 4 <= jpg.size() && !scan) {
    ASSERT_EQ(jpg[at], 0xFF) << "at " << at;
    const uint8_t marker = jpg[at + 1];
    const size_t length = Be16(jpg, at + 2);
    ASSERT_LE(at + 2 + length, jpg.size());
    if (marker == 0xC0) {
      ++baselineFrames;
      EXPECT_EQ(jpg[at + 4], 8);            // sample precision
      EXPECT_EQ(Be16(jpg, at + 5), 1080u);  // height
      EXPECT_EQ(Be16(jpg, at + 7), 1920u);  // width
      EXPECT_EQ(jpg[at + 9], 3);            // components
    } else if (marker >= 0xC1 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
               marker != 0xCC) {
      ++otherFrames;
    }
    scan = marker == 0xDA;
    at += 2 + length;
  }
  EXPECT_TRUE(scan);
  EXPECT_EQ(baselineFrames, 1);
  EXPECT_EQ(otherFrames, 0);
}

}  // namespace
