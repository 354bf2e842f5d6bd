/*
 * Tests the runtime's picture code: decoding PNG, JPEG and BMP bytes into a Picture of packed ARGB
 * pixels, blending such a picture onto a pixel buffer, and scaling it by a per-mille factor.
 * Fixtures are built on the spot with libpng, libjpeg and a hand-written BMP writer, then damaged
 * byte by byte by helpers that patch header fields, recompute checksums or cut files short.
 * Decoding tests demand all or nothing: on refusal the Picture must come back empty even when it
 * held data before. Blend and scale tests check exact pixel arithmetic, clipping and the handling
 * of absurd coordinates.
 */
#include "runtime/picture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace {

// Packs one pixel as 0xAARRGGBB, so Argb(128, 10, 20, 30) is 0x800A141E; r, g and b are not
// masked, so a value above 255 would spill into the channel above it.
uint32_t Argb(unsigned a, unsigned r, unsigned g, unsigned b) {
  return (uint32_t{a} << 24) | (r << 16) | (g << 8) | b;
}

// --- Fixtures made here --------------------------------------------------------------------

Bytes EncodePng(int width, int height, const std::vector<uint32_t>& argb, bool gray = false) {
  // The simplified libpng API needs the struct zeroed and its version set before any call.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  // The loop below emits each pixel's bytes from the low end: blue, green, red, alpha, which is
  // exactly the BGRA layout named here.
  image.format = gray ? PNG_FORMAT_GRAY : PNG_FORMAT_BGRA;
  std::vector<unsigned char> rows;
  for (uint32_t p : argb) {
    if (gray) {
      // A grey pixel takes only the low (blue) byte of its value, so callers pass the grey level
      // as a plain number such as 0x40.
      rows.push_back(static_cast<unsigned char>(p & 0xFF));
    } else {
      for (int shift : {0, 8, 16, 24}) rows.push_back(static_cast<unsigned char>(p >> shift));
    }
  }
  png_alloc_size_t size = 0;
  // The first call, with no buffer, only reports the size needed; the second writes the file into
  // a buffer of that size.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rows.data(), 0, nullptr));
  Bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rows.data(), 0, nullptr));
  // The second call stores the length it actually wrote, which the copy is trimmed to.
  out.resize(size);
  return out;
}

// Builds a JPEG of one uniform colour; in grey mode only r is used as the level.
Bytes EncodeJpeg(int width, int height, unsigned r, unsigned g, unsigned b, bool gray = false,
                 bool progressive = false) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output buffer itself and reports its size here, which is why it is
  // copied into Bytes and released with free at the end.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = gray ? 1 : 3;
  info.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  // High quality keeps the decoded colour within the tolerance of 3 that the JPEG tests allow.
  jpeg_set_quality(&info, 95, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row;
  for (int x = 0; x < width; ++x) {
    if (gray) {
      row.push_back(static_cast<unsigned char>(r));
    } else {
      row.insert(row.end(), {static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                             static_cast<unsigned char>(b)});
    }
  }
  // The same prepared row is written over and over until every scanline of the height is filled.
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// Put16 and Put32 write little-endian values, the byte order of BMP headers.
void Put16(Bytes* b, size_t at, uint32_t v) {
  (*b)[at] = static_cast<unsigned char>(v);
  (*b)[at + 1] = static_cast<unsigned char>(v >> 8);
}
void Put32(Bytes* b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// A BMP with a 40-byte header (or a 124-byte one with bit masks for 32 bits). The rows are
// given top first; bottom-up files store them the other way round.
struct BmpLayout {
  // A height of 0 or INT_MIN is never built through this helper; the damaged-file test patches
  // such heights into the bytes afterwards.
  BmpLayout(int w, int h, int bits, bool masks = false, std::vector<uint32_t> colours = {})
      : width(w), height(h), bitCount(bits), bitfields(masks), palette(std::move(colours)) {}
  int width;
  int height;  // negative: top-down
  int bitCount;
  bool bitfields;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
};

// Each entry of rowsTopFirst holds the raw bytes of one row, in the file's own byte order (blue,
// green, red for 24 bits).
Bytes MakeBmp(const BmpLayout& layout, const std::vector<std::vector<unsigned char>>& rowsTopFirst,
              bool padLastRow = true) {
  const uint32_t header = layout.bitfields ? 124 : 40;
  const size_t paletteBytes = layout.palette.size() * 4;
  // The pixel data follows the 14-byte file header, the info header and the palette; with a
  // 40-byte header and six palette entries that is 14 + 40 + 24 = 78.
  const uint32_t offset = static_cast<uint32_t>(14 + header + paletteBytes);
  // Each row is rounded up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32
  // = 3 words, so 12 bytes.
  const size_t stride = ((static_cast<size_t>(layout.width) * layout.bitCount + 31) / 32) * 4;
  const int rows = layout.height < 0 ? -layout.height : layout.height;
  Bytes b(offset + stride * rows);
  b[0] = 'B';
  b[1] = 'M';
  Put32(&b, 2, static_cast<uint32_t>(b.size()));
  Put32(&b, 10, offset);
  Put32(&b, 14, header);
  Put32(&b, 18, static_cast<uint32_t>(layout.width));
  Put32(&b, 22, static_cast<uint32_t>(layout.height));
  Put16(&b, 26, 1);
  Put16(&b, 28, static_cast<uint32_t>(layout.bitCount));
  // Compression 3 announces the bit masks written at bytes 54 to 66; 0 means plain uncompressed
  // pixels.
  Put32(&b, 30, layout.bitfields ? 3 : 0);
  Put32(&b, 46, static_cast<uint32_t>(layout.palette.size()));
  if (layout.bitfields) {
    // Red, green, blue and alpha masks, in that order.
    Put32(&b, 54, 0x00FF0000);
    Put32(&b, 58, 0x0000FF00);
    Put32(&b, 62, 0x000000FF);
    Put32(&b, 66, 0xFF000000);
  }
  for (size_t i = 0; i < layout.palette.size(); ++i)
    Put32(&b, 14 + header + i * 4, layout.palette[i]);
  for (int r = 0; r < rows; ++r) {
    // For a positive (bottom-up) height the top row goes to the last stored slot, so with two rows
    // r = 0 lands in file row 1.
    const int fileRow = layout.height < 0 ? r : rows - 1 - r;
    std::memcpy(&b[offset + stride * fileRow], rowsTopFirst[r].data(), rowsTopFirst[r].size());
  }
  if (!padLastRow) {
    // The row stored last loses its padding bytes.
    const size_t used = (static_cast<size_t>(layout.width) * layout.bitCount + 7) / 8;
    // With width 3 at 24 bits, used is (72 + 7) / 8 = 9 bytes, so 3 bytes are cut off; the total
    // size written at byte 2 still records the padded length.
    b.resize(b.size() - (stride - used));
  }
  return b;
}

// Keeps the first n bytes, or the whole file when n exceeds its length.
Bytes Cut(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + std::min(n, b.size())); }

// Rewrites the declared size while keeping the header checksum valid, so a decoder can only refuse
// such a file by the size itself.
Bytes WithPngSize(Bytes png, uint32_t width, uint32_t height) {
  // IHDR sits at byte 8: length, "IHDR", width, height, ... and its CRC at 29.
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<unsigned char>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<unsigned char>(height >> (24 - 8 * i));
  }
  // The CRC covers the chunk type and its 13 data bytes: 4 + 13 = 17 bytes from offset 12.
  const uLong crc = crc32(0, png.data() + 12, 17);
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
  return png;
}

// Looks for a baseline (C0) or progressive (C2) frame header; after the marker come a 2-byte
// length and a precision byte, then height and width, both big-endian.
Bytes WithJpegSize(Bytes jpeg, unsigned width, unsigned height) {
  // Starting at 2 skips the start-of-image marker, and i + 9 < size keeps byte i + 8 inside the
  // file.
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = static_cast<unsigned char>(height >> 8);
      jpeg[i + 6] = static_cast<unsigned char>(height);
      jpeg[i + 7] = static_cast<unsigned char>(width >> 8);
      jpeg[i + 8] = static_cast<unsigned char>(width);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no SOF marker";
  return jpeg;
}

Bytes FromString(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Each of the four bytes, alpha included, is checked separately, since lossy JPEG and rounded
// blending can drift by a step or two per channel.
void ExpectNear(uint32_t actual, uint32_t expected, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((actual >> shift) & 0xFF);
    const int e = static_cast<int>((expected >> shift) & 0xFF);
    EXPECT_LE(std::abs(a - e), tolerance)
        << std::hex << "actual " << actual << " expected " << expected;
  }
}

// Holds a half-transparent pixel, so the exact match below requires decoded colours to come back
// unpremultiplied.
const std::vector<uint32_t> kSixPixels = {Argb(255, 255, 0, 0), Argb(255, 0, 255, 0),
                                          Argb(255, 0, 0, 255), Argb(128, 10, 20, 30),
                                          Argb(0, 0, 0, 0),     Argb(255, 255, 255, 255)};

// --- Valid pictures -----------------------------------------------------------------------

TEST(DecodePicture, PngKeepsColoursAlphaAndRowOrder) {
  Picture p;
  ASSERT_TRUE(DecodePicture(EncodePng(3, 2, kSixPixels), &p));
  EXPECT_EQ(DetectPictureFormat(EncodePng(3, 2, kSixPixels)), PictureFormat::Png);
  ASSERT_EQ(p.width, 3);
  ASSERT_EQ(p.height, 2);
  EXPECT_EQ(p.pixels, kSixPixels);
}

TEST(DecodePicture, GrayPngBecomesOpaqueGrey) {
  Picture p;
  // The grey levels are passed as plain numbers and must come back opaque with all three channels
  // equal to the level.
  ASSERT_TRUE(DecodePicture(EncodePng(2, 1, {0x40, 0xC0}, /*gray=*/true), &p));
  EXPECT_EQ(p.pixels,
            (std::vector<uint32_t>{Argb(255, 0x40, 0x40, 0x40), Argb(255, 0xC0, 0xC0, 0xC0)}));
}

TEST(DecodePicture, JpegBaselineProgressiveAndGray) {
  struct Case {
    const char* name;
    Bytes file;
    uint32_t colour;
  } cases[] = {
      {"baseline", EncodeJpeg(24, 16, 20, 40, 120), Argb(255, 20, 40, 120)},
      {"progressive", EncodeJpeg(24, 16, 200, 100, 50, false, true), Argb(255, 200, 100, 50)},
      {"gray", EncodeJpeg(9, 7, 90, 0, 0, true), Argb(255, 90, 90, 90)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture p;
    EXPECT_EQ(DetectPictureFormat(c.file), PictureFormat::Jpeg);
    ASSERT_TRUE(DecodePicture(c.file, &p));
    ASSERT_EQ(p.pixels.size(), static_cast<size_t>(p.width) * p.height);
    EXPECT_GT(p.width, 0);
    // Only the first and last pixels are compared; a uniform image should decode to the same
    // colour everywhere.
    ExpectNear(p.pixels.front(), c.colour, 3);
    ExpectNear(p.pixels.back(), c.colour, 3);
  }
}

TEST(DecodePicture, BmpVariants) {
  // Two rows of three pixels: the top row red, green, blue; the bottom row grey, black, white.
  const std::vector<std::vector<unsigned char>> rows24 = {{0, 0, 255, 0, 255, 0, 255, 0, 0},
                                                          {128, 128, 128, 0, 0, 0, 255, 255, 255}};
  const std::vector<uint32_t> expected = {Argb(255, 255, 0, 0), Argb(255, 0, 255, 0),
                                          Argb(255, 0, 0, 255), Argb(255, 128, 128, 128),
                                          Argb(255, 0, 0, 0),   Argb(255, 255, 255, 255)};
  // The fourth byte of each pixel holds junk (7, 9) that must be ignored when no masks are
  // declared, leaving the pixels opaque.
  const std::vector<std::vector<unsigned char>> rows32 = {
      {0, 0, 255, 0, 0, 255, 0, 7, 255, 0, 0, 9}, {128, 128, 128, 0, 0, 0, 0, 0, 255, 255, 255, 0}};
  const std::vector<std::vector<unsigned char>> rows32alpha = {
      {0, 0, 255, 255, 0, 255, 0, 128, 255, 0, 0, 0},
      {128, 128, 128, 255, 0, 0, 0, 255, 255, 255, 255, 255}};
  // The third pixel keeps its blue at alpha 0, so the mask path does not premultiply either.
  const std::vector<uint32_t> expectedAlpha = {Argb(255, 255, 0, 0), Argb(128, 0, 255, 0),
                                               Argb(0, 0, 0, 255),   Argb(255, 128, 128, 128),
                                               Argb(255, 0, 0, 0),   Argb(255, 255, 255, 255)};
  // Entries are written little-endian, giving the blue, green, red, zero byte order of a BMP
  // palette entry.
  const std::vector<uint32_t> palette = {0xFF0000, 0x00FF00, 0x0000FF,
                                         0x808080, 0x000000, 0xFFFFFF};
  const std::vector<std::vector<unsigned char>> rows8 = {{0, 1, 2}, {3, 4, 5}};

  struct Case {
    const char* name;
    Bytes file;
    const std::vector<uint32_t>* pixels;
  } cases[] = {
      {"24-bit bottom-up", MakeBmp({3, 2, 24}, rows24), &expected},
      {"24-bit top-down", MakeBmp({3, -2, 24}, rows24), &expected},
      {"24-bit, last row unpadded", MakeBmp({3, 2, 24}, rows24, false), &expected},
      {"32-bit, fourth byte unused", MakeBmp({3, 2, 32}, rows32), &expected},
      {"32-bit with alpha mask", MakeBmp({3, -2, 32, true}, rows32alpha), &expectedAlpha},
      {"8-bit palette", MakeBmp({3, 2, 8, false, palette}, rows8), &expected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture p;
    EXPECT_EQ(DetectPictureFormat(c.file), PictureFormat::Bmp);
    ASSERT_TRUE(DecodePicture(c.file, &p));
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.height, 2);
    EXPECT_EQ(p.pixels, *c.pixels);
  }
}

TEST(DecodePicture, BmpChannelWithoutMaskBitsReadsAsZero) {
  // A red mask of 0 once divided by zero; the channel simply has no value.
  Bytes b = MakeBmp({1, 1, 32, true}, {{0x30, 0x20, 0x10, 0xFF}});
  // Byte 54 is the red mask; the pixel bytes 30 20 10 FF then read as blue 0x30, green 0x20, no
  // red and alpha 0xFF.
  Put32(&b, 54, 0);
  Picture p;
  ASSERT_TRUE(DecodePicture(b, &p));
  ASSERT_EQ(p.pixels.size(), 1u);
  EXPECT_EQ(p.pixels[0], 0xFF002030u);
}

// --- Damaged and foreign files ------------------------------------------------------------

TEST(DecodePicture, DamagedOrForeignFilesGiveFalseAndNoPixels) {
  const Bytes png = EncodePng(3, 2, kSixPixels);
  const Bytes jpeg = EncodeJpeg(64, 48, 20, 40, 120);
  const Bytes bmp =
      MakeBmp({3, 2, 24}, {{0, 0, 255, 0, 255, 0, 255, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9}});
  Bytes pngWrongMagic = png;
  pngWrongMagic[1] = 'Q';
  Bytes pngBadCrc = png;
  pngBadCrc[20] ^= 1;  // IHDR height without fixing its CRC
  Bytes bmpRle = bmp;
  Put32(&bmpRle, 30, 1);
  Bytes bmpMinHeight = bmp;
  // Negating this height cannot be represented as an int.
  Put32(&bmpMinHeight, 22, 0x80000000u);
  Bytes bmpZeroHeight = bmp;
  Put32(&bmpZeroHeight, 22, 0);
  Bytes bmp16 = bmp;
  Put16(&bmp16, 28, 16);
  Bytes bmpFarOffset = bmp;
  Put32(&bmpFarOffset, 10, 0xFFFFFFF0u);
  Bytes bmpTwoPlanes = bmp;
  Put16(&bmpTwoPlanes, 26, 2);
  // A one-colour palette, yet the second pixel uses index 1.
  const Bytes bmpBadIndex = MakeBmp({2, 1, 8, false, {0xFF0000}}, {{0, 1}});
  Bytes bmpHugeHeader = bmp;
  Put32(&bmpHugeHeader, 14, 0x7FFFFFFF);

  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"one byte", {0xFF}},
      {"JPEG magic only", {0xFF, 0xD8, 0xFF}},
      {"PNG signature only", Cut(png, 8)},
      {"BM only", FromString("BM")},
      {"PNG cut in half", Cut(png, png.size() / 2)},
      {"PNG without its last chunks", Cut(png, png.size() - 20)},
      {"JPEG cut in half", Cut(jpeg, jpeg.size() / 2)},
      {"JPEG header only", Cut(jpeg, 200)},
      {"BMP missing a pixel byte", Cut(bmp, bmp.size() - 4)},
      {"BMP header cut", Cut(bmp, 30)},
      {"PNG with a wrong magic byte", pngWrongMagic},
      {"PNG header CRC broken", pngBadCrc},
      {"PNG declaring 20000 x 1", WithPngSize(png, 20000, 1)},
      {"PNG declaring 10000 x 10000", WithPngSize(png, 10000, 10000)},
      {"JPEG declaring 65535 x 65535", WithJpegSize(jpeg, 65535, 65535)},
      {"JPEG declaring 16385 x 8", WithJpegSize(jpeg, 16385, 8)},
      {"BMP declaring 9000 x 9000",
       [&] {
         Bytes b = bmp;
         Put32(&b, 18, 9000);
         Put32(&b, 22, 9000);
         return b;
       }()},
      {"BMP run-length compressed", bmpRle},
      {"BMP height INT_MIN", bmpMinHeight},
      {"BMP height 0", bmpZeroHeight},
      {"BMP 16 bits", bmp16},
      {"BMP pixel offset past the end", bmpFarOffset},
      {"BMP two planes", bmpTwoPlanes},
      {"BMP palette index past the palette", bmpBadIndex},
      {"BMP header size past the end", bmpHugeHeader},
      {"WebP",
       FromString(std::string("RIFF\x24\0\0\0WEBPVP8 \x18\0\0\0", 20) + std::string(24, '\0'))},
      {"XML drawable", FromString("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<adaptive-icon/>")},
      {"GIF", FromString("GIF89a\x01\x00\x01\x00")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture p;
    // The Picture is filled beforehand so the test proves that a refused decode clears earlier
    // contents instead of leaving them as they were.
    p.width = 7;
    p.pixels.assign(3, 1);
    EXPECT_FALSE(DecodePicture(c.file, &p));
    EXPECT_TRUE(p.Empty());
    EXPECT_TRUE(p.pixels.empty());
  }
}

TEST(DecodePicture, WellFormedFilesBeyondTheSideLimitAreRefused) {
  const int kOver = kPictureMaxSide + 1;
  // One row of kOver pixels at 3 bytes each for the 24-bit BMP.
  std::vector<std::vector<unsigned char>> wideRow(1, std::vector<unsigned char>(kOver * 3, 7));
  struct Case {
    const char* name;
    Bytes file;
    bool ok;
  } cases[] = {
      {"PNG at the limit", EncodePng(kPictureMaxSide, 1, std::vector<uint32_t>(kPictureMaxSide)),
       true},
      {"PNG one over", EncodePng(kOver, 1, std::vector<uint32_t>(kOver)), false},
      {"PNG one over, tall", EncodePng(1, kOver, std::vector<uint32_t>(kOver)), false},
      {"JPEG one over", EncodeJpeg(kOver, 8, 1, 2, 3), false},
      {"BMP one over", MakeBmp({kOver, 1, 24}, wideRow), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture p;
    EXPECT_EQ(DecodePicture(c.file, &p), c.ok);
    // Success must bring pixels and failure must leave none.
    EXPECT_EQ(p.pixels.empty(), !c.ok);
  }
}

TEST(DecodePicture, EveryPrefixOfAValidFileIsHandled) {
  const Bytes files[] = {EncodePng(5, 4, std::vector<uint32_t>(20, Argb(200, 1, 2, 3))),
                         EncodeJpeg(17, 9, 1, 2, 3), EncodeJpeg(17, 9, 1, 2, 3, false, true),
                         MakeBmp({2, 2, 24}, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}})};
  for (const Bytes& file : files) {
    // Decodes every prefix, so the test runs in time quadratic in each file's length.
    for (size_t n = 0; n < file.size(); ++n) {
      Picture p;
      const bool ok = DecodePicture(Cut(file, n), &p);
      // A picture is complete or refused, never half there.
      if (ok) {
        EXPECT_EQ(p.pixels.size(), static_cast<size_t>(p.width) * p.height);
      } else {
        EXPECT_TRUE(p.pixels.empty());
      }
      // Only the last bytes (PNG's closing chunk, JPEG's end marker, BMP padding) may go.
      if (n + 12 < file.size()) {
        EXPECT_FALSE(ok) << "prefix " << n << " of " << file.size();
      }
    }
  }
}

// --- Pixel work ---------------------------------------------------------------------------

TEST(BlendPicture, TransparencyPercentAndPixelAlphaMix) {
  struct Case {
    const char* name;
    uint32_t below;
    uint32_t sprite;
    int transparency;
    uint32_t expected;
  } cases[] = {
      {"opaque covers", 0xFF000000u, Argb(255, 10, 20, 30), 0, 0xFF0A141Eu},
      {"80 per cent: 20 sprite to 80 below", Argb(0, 0, 0, 0), Argb(255, 255, 255, 255), 80,
       Argb(0, 51, 51, 51)},
      {"alpha 0 leaves it", Argb(0, 1, 2, 3), Argb(0, 255, 255, 255), 0, Argb(0, 1, 2, 3)},
      {"half alpha", Argb(0, 0, 0, 200), Argb(128, 200, 0, 0), 0, Argb(0, 100, 0, 100)},
      {"alpha and per cent together", Argb(0, 0, 0, 0), Argb(128, 250, 250, 250), 50,
       Argb(0, 63, 63, 63)},
      {"100 per cent draws nothing", Argb(0, 5, 5, 5), Argb(255, 255, 255, 255), 100,
       Argb(0, 5, 5, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t dst = c.below;
    Picture sprite;
    sprite.width = sprite.height = 1;
    sprite.pixels = {c.sprite};
    // The last four arguments are the clip rectangle; with a 1 x 1 destination it covers the
    // single pixel.
    BlendPicture(&dst, 1, 1, sprite, 0, 0, c.transparency, 0, 0, 1, 1);
    ExpectNear(dst, c.expected, 1);
  }
}

TEST(BlendPicture, StaysInsideTheDestinationAndTheClip) {
  Picture sprite;
  sprite.width = 3;
  sprite.height = 3;
  sprite.pixels.assign(9, Argb(255, 9, 9, 9));
  // The sprite is opaque, yet the expected pixels carry alpha 0, since the destination's alpha is
  // kept.
  const uint32_t x = 0x00090909u;
  struct Case {
    const char* name;
    int sx, sy;
    int clip[4];
    std::vector<uint32_t> expected;  // a 4 x 3 destination
  } cases[] = {
      {"inside", 1, 0, {0, 0, 4, 3}, {0, x, x, x, 0, x, x, x, 0, x, x, x}},
      {"over the left and top edges", -2, -2, {0, 0, 4, 3}, {x, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"over the right and bottom edges", 3, 2, {0, 0, 4, 3}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, x}},
      {"clipped to one column", 0, 0, {1, 0, 2, 3}, {0, x, 0, 0, 0, x, 0, 0, 0, x, 0, 0}},
      {"clip wider than the destination",
       0,
       0,
       {-50, -50, 50, 50},
       {x, x, x, 0, x, x, x, 0, x, x, x, 0}},
      {"far away", 1 << 30, -(1 << 30), {0, 0, 4, 3}, std::vector<uint32_t>(12, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> dst(12, 0);
    BlendPicture(dst.data(), 4, 3, sprite, c.sx, c.sy, 0, c.clip[0], c.clip[1], c.clip[2],
                 c.clip[3]);
    EXPECT_EQ(dst, c.expected);
  }
}

TEST(ScalePicture, PerMille) {
  Picture p;
  p.width = 4;
  p.height = 2;
  p.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  // The factor is per mille, so 1000 returns the pixels unchanged.
  Picture same = ScalePicture(p, 1000);
  EXPECT_EQ(same.pixels, p.pixels);
  Picture half = ScalePicture(p, 500);
  EXPECT_EQ(half.width, 2);
  EXPECT_EQ(half.height, 1);
  // Halving samples every second pixel of the first row: pixels 1 and 3 of 1 2 3 4.
  EXPECT_EQ(half.pixels, (std::vector<uint32_t>{1, 3}));
  Picture twice = ScalePicture(p, 2000);
  EXPECT_EQ(twice.width, 8);
  // Doubling repeats each source pixel, so the row begins 1, 1, 2.
  EXPECT_EQ(twice.pixels[0], 1u);
  EXPECT_EQ(twice.pixels[1], 1u);
  EXPECT_EQ(twice.pixels[2], 2u);
  EXPECT_TRUE(ScalePicture(p, 100).Empty());  // 0.4 x 0.2 pixels
  EXPECT_TRUE(ScalePicture(p, 0).Empty());
}

}  // namespace
