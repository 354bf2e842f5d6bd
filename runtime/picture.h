// Pictures: decoding picture files (JPEG, PNG, BMP) held in memory into 32-bit pixels, and the
// pixel work the animation box does with them.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/text.h"

// A decoded picture, top row first. Each pixel is 0xAARRGGBB with straight (not premultiplied)
// alpha; on a little-endian machine that is the byte order B, G, R, A of a 32-bit DIB.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  bool Empty() const { return width <= 0 || height <= 0; }
};

enum class PictureFormat { Unknown, Jpeg, Png, Bmp };

// Limits checked before any pixel memory is taken: no side over 16384, no more than 16 Mpixels
// (64 MB of pixels; the tool's largest picture is the 1920 by 1080 background).
constexpr int kPictureMaxSide = 16384;
constexpr int64_t kPictureMaxPixels = int64_t{16} * 1024 * 1024;

// The format by the file's magic bytes; the name of a file never decides.
PictureFormat DetectPictureFormat(const Bytes& data);

// Decodes a whole picture file. False, with *out empty, for anything that cannot be decoded:
// unknown format, damaged or truncated data, sizes beyond the limits.
bool DecodePicture(const Bytes& data, Picture* out);

// A copy scaled by per mille (1000 = unchanged) with the nearest pixel; empty when the scaled
// size is zero or beyond the limits.
Picture ScalePicture(const Picture& src, int perMille);

// Mixes src into a 32-bit destination (0x00RRGGBB or 0xAARRGGBB; its alpha byte is left
// alone) with src's top-left corner at (x, y). Each source pixel covers what lies below in the
// proportion of its own alpha times (100 - transparencyPercent) / 100. Only the part inside the
// clip rectangle [clipLeft, clipRight) x [clipTop, clipBottom), itself cut to the destination, is
// touched.
void BlendPicture(uint32_t* dst, int dstWidth, int dstHeight, const Picture& src, int x, int y,
                  int transparencyPercent, int clipLeft, int clipTop, int clipRight,
                  int clipBottom);
