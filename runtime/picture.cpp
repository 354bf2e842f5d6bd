/*
 * Decodes JPEG, PNG and BMP bytes into a Picture of 0xAARRGGBB words, then scales such pictures
 * and alpha-blends them onto a pixel buffer. DecodePicture chooses a decoder from the leading
 * signature bytes. Each decoder checks the declared sides against SizeAllowed before it sizes any
 * buffer, and sets width and height only on success; on any failure DecodePicture resets the
 * output to an empty Picture. JPEG goes through libjpeg with setjmp/longjmp error handling, PNG
 * through libpng's simplified API, and BMP is parsed here by hand.
 */
#include "runtime/picture.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "runtime/resize_internal.h"

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "PNG rows are decoded straight into 0xAARRGGBB words, which needs a little-endian machine"
#endif

namespace {

// True only for positive sides, each within kPictureMaxSide, and a product within
// kPictureMaxPixels. It takes int64_t so that callers can pass raw header values, and the product
// is formed only after both sides pass their own limits.
bool SizeAllowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kPictureMaxSide && height <= kPictureMaxSide &&
         width * height <= kPictureMaxPixels;
}

// Packs one pixel as 0xAARRGGBB, so Argb(255, 1, 2, 3) is 0xFF010203.
uint32_t Argb(unsigned a, unsigned r, unsigned g, unsigned b) {
  return (uint32_t{a} << 24) | (uint32_t{r} << 16) | (uint32_t{g} << 8) | uint32_t{b};
}

// --- JPEG --------------------------------------------------------------------------------------

struct JpegError {
  // Must stay the first member, because the handlers cast the jpeg_error_mgr pointer that libjpeg
  // passes them back to JpegError.
  jpeg_error_mgr pub;
  // Holds the point where DecodeJpeg's setjmp waits; fatal errors and early-end warnings jump back
  // to it.
  std::jmp_buf jump;
};

// Replaces libjpeg's default exit on a fatal error: setjmp in DecodeJpeg returns 1, and that path
// destroys the decompressor and reports failure.
[[noreturn]] void JpegErrorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Warnings are silent, except those that say the data ended early: libjpeg would fill the rest
// with grey and call it a success.
void JpegMessage(j_common_ptr info, int level) {
  // Negative levels are warnings. Only the two early-end codes jump; every other message, trace
  // levels included, is dropped.
  if (level < 0 && (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER))
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// A progressive file can hold any number of scans; a real one needs a few dozen at most.
void JpegProgress(j_common_ptr info) {
  auto* d = reinterpret_cast<j_decompress_ptr>(info);
  // Past scan 1000 this raises a fatal error through ERREXIT, which ends in JpegErrorExit.
  // JERR_NOT_COMPILED is only the code the error carries; the jump happens whatever that code is.
  if (info->is_decompressor && d->input_scan_number > 1000) ERREXIT(info, JERR_NOT_COMPILED);
}

// Only plain locals live in this frame, so the jump out of libjpeg skips no destructor. The
// vectors are the caller's.
bool DecodeJpeg(const Bytes& data, Picture* out, std::vector<unsigned char>* row) {
  jpeg_decompress_struct info;
  JpegError error;
  jpeg_progress_mgr progress;
  std::memset(&info, 0, sizeof info);
  info.err = jpeg_std_error(&error.pub);
  error.pub.error_exit = JpegErrorExit;
  error.pub.emit_message = JpegMessage;
  // setjmp returns 0 now and 1 when a handler jumps back. The second path tears down whatever
  // libjpeg has built and fails.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  // The monitor is installed before the header is read, so the scan limit covers every later
  // stage.
  progress.progress_monitor = JpegProgress;
  info.progress = &progress;
  jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
  // Sides come from the header before any pixel memory is requested, so an oversized declaration
  // fails cheaply.
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
      !SizeAllowed(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Requests three-byte RGB output; the check below still rejects any output that does not have
  // three components.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const int width = static_cast<int>(info.output_width);
  const int height = static_cast<int>(info.output_height);
  // The sides are checked again on the output dimensions, because the buffers below are sized from
  // them.
  if (info.output_components != 3 || !SizeAllowed(width, height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // A buffer that cannot grow fails the decode through the normal teardown rather than through the
  // jump.
  if (!ResizeOrEmpty(row, static_cast<size_t>(width) * 3) ||
      !ResizeOrEmpty(&out->pixels, static_cast<size_t>(width) * static_cast<size_t>(height))) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Reads one scanline at a time into the three-byte row and widens it to ARGB with full alpha. y
  // is taken before the read because jpeg_read_scanlines advances output_scanline.
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row->data()};
    const size_t y = info.output_scanline;
    // A read that returns no line ends the loop, and the decode then counts as incomplete.
    if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
    uint32_t* dst = out->pixels.data() + y * static_cast<size_t>(width);
    const unsigned char* src = row->data();
    for (int x = 0; x < width; ++x, src += 3) dst[x] = Argb(255, src[0], src[1], src[2]);
  }
  // jpeg_finish_decompress runs only after every line has been read. A partial picture is
  // destroyed and reported as a failure, with out->width and out->height left unset.
  const bool complete = info.output_scanline == info.output_height;
  if (complete) jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  if (!complete) return false;
  out->width = width;
  out->height = height;
  return true;
}

// --- PNG ---------------------------------------------------------------------------------------

bool DecodePng(const Bytes& data, Picture* out) {
  png_image image;
  // The simplified API needs a zeroed png_image with only its version set before begin_read.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // Reads only the header: width and height are valid from here on, but no pixel data has been
  // decoded yet.
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return false;
  if (!SizeAllowed(image.width, image.height)) {
    png_image_free(&image);
    return false;
  }
  // B, G, R, A bytes are one 0xAARRGGBB word each on this machine.
  image.format = PNG_FORMAT_BGRA;
  const int width = static_cast<int>(image.width);
  const int height = static_cast<int>(image.height);
  // The buffer holds exactly width*height words, which matches the packed rows requested below.
  if (!ResizeOrEmpty(&out->pixels, static_cast<size_t>(width) * static_cast<size_t>(height))) {
    png_image_free(&image);
    return false;
  }
  // Row stride 0 means packed rows with the top row first. The null background and colormap play
  // no part in a BGRA output that keeps alpha.
  if (!png_image_finish_read(&image, nullptr, out->pixels.data(), 0, nullptr)) return false;
  out->width = width;
  out->height = height;
  return true;
}

// --- BMP ---------------------------------------------------------------------------------------

uint32_t U16(const Bytes& d, size_t at) { return d[at] | (uint32_t{d[at + 1]} << 8); }
// Little-endian 32-bit read built from two U16 reads. Neither checks bounds, so each caller checks
// the size first.
uint32_t U32(const Bytes& d, size_t at) { return U16(d, at) | (U16(d, at + 2) << 16); }

// One colour channel described by a bit mask of a 32-bit pixel.
struct Channel {
  // The channel's bits within the 32-bit pixel; zero means the channel is absent.
  uint32_t mask = 0;
  // Position of the mask's lowest set bit.
  int shift = 0;
  // Length of the run of set bits: mask 0x0000F800 gives shift 11 and bits 5.
  int bits = 0;

  // Walks past the trailing zeros and then past the run of ones. Any bits left after that run form
  // a second run, and the mask is refused. A zero mask is accepted as an absent channel.
  bool Set(uint32_t m) {
    mask = m;
    shift = bits = 0;
    if (m == 0) return true;
    while (!(m & 1)) {
      m >>= 1;
      ++shift;
    }
    while (m & 1) {
      m >>= 1;
      ++bits;
    }
    return m == 0;  // the bits must be contiguous
  }
  // Scales the raw value to 0..255. Channels of 8 bits or more keep their top 8 bits, so at 10
  // bits a raw 1023 >> 2 gives 255. Narrower channels are stretched: at 5 bits, 31 gives 255 and
  // 16 gives 16*255/31 = 131.
  unsigned Get(uint32_t v) const {
    const uint32_t c = (v & mask) >> shift;
    if (bits == 0) return 0;  // a channel without mask bits
    if (bits >= 8) return c >> (bits - 8);
    return c * 255 / ((1u << bits) - 1);
  }
};

// Compression values in the BMP info header: uncompressed, and 32-bit pixels described by bit
// masks.
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

// Reads either an OS/2 core header or a Windows info header of 40 bytes or more, then 8-bit
// palette, 24-bit or 32-bit rows. Rows run bottom-up unless the height is negative. Header, mask,
// palette and row offsets are checked against the data size before they are read.
bool DecodeBmp(const Bytes& d, Picture* out) {
  // 18 bytes cover the 14-byte file header plus the header-size field: the pixel offset sits at 10
  // and the header size at 14.
  if (d.size() < 18) return false;
  const uint32_t pixelOffset = U32(d, 10);
  const uint32_t headerSize = U32(d, 14);
  int64_t width, height;
  uint32_t bitCount, compression = kBiRgb, colourCount = 0, planes;
  size_t paletteEntry = 4;
  if (headerSize == 12) {  // OS/2 core header: 16-bit sides, always bottom-up
    // 26 is 14 plus the 12-byte core header.
    if (d.size() < 26) return false;
    width = U16(d, 18);
    height = U16(d, 20);
    planes = U16(d, 22);
    bitCount = U16(d, 24);
    paletteEntry = 3;
  } else if (headerSize >= 40 && headerSize <= d.size() - 14) {
    // These fields are signed 32-bit; a negative width then fails SizeAllowed.
    width = static_cast<int32_t>(U32(d, 18));
    height = static_cast<int32_t>(U32(d, 22));
    planes = U16(d, 26);
    bitCount = U16(d, 28);
    compression = U32(d, 30);
    colourCount = U32(d, 46);
  } else {
    return false;
  }
  const bool topDown = height < 0;
  // The height is negated in int64_t, so even the most negative 32-bit value becomes positive
  // without overflow before SizeAllowed sees it.
  if (topDown) height = -height;
  if (planes != 1 || !SizeAllowed(width, height)) return false;

  Channel red, green, blue, alpha;
  size_t paletteOffset = 14 + headerSize;
  if (bitCount == 32 && compression == kBiBitfields) {
    size_t masks = 14 + 40;  // the masks follow a 40-byte header, or are part of a longer one
    // After a bare 40-byte header the three masks take 12 extra bytes ahead of any palette.
    if (headerSize == 40) paletteOffset += 12;
    if (masks + 12 > d.size()) return false;
    // An alpha mask is read only from headers of 56 bytes or more, at offset 66. Because such a
    // header lies within the data, those four bytes exist. Shorter headers leave alpha absent.
    const uint32_t alphaMask = headerSize >= 56 ? U32(d, masks + 12) : 0;
    if (!red.Set(U32(d, masks)) || !green.Set(U32(d, masks + 4)) || !blue.Set(U32(d, masks + 8)) ||
        !alpha.Set(alphaMask))
      return false;
  } else if (compression != kBiRgb || (bitCount != 8 && bitCount != 24 && bitCount != 32)) {
    // Apart from bit-masked 32-bit pixels, only uncompressed 8, 24 and 32-bit pixels are read; 1,
    // 4 and 16-bit files and RLE files fail here.
    return false;
  }

  std::vector<uint32_t> palette;
  if (bitCount == 8) {
    // A colour count of 0 means a full 256-entry table.
    const size_t count = colourCount == 0 ? 256 : colourCount;
    // A byte index cannot reach past entry 256, and the whole table must lie inside the data.
    if (count > 256 || paletteOffset + count * paletteEntry > d.size()) return false;
    for (size_t i = 0; i < count; ++i) {
      const size_t at = paletteOffset + i * paletteEntry;
      // Entries are stored as B, G, R, followed by a spare byte in 4-byte entries; palette colours
      // are always opaque.
      palette.push_back(Argb(255, d[at + 2], d[at + 1], d[at]));
    }
  }

  // Rows are padded to a multiple of 4 bytes. At width 3 and 24 bits, 72 bits give a stride of
  // (72+31)/32*4 = 12 bytes, of which used = 9 hold pixels.
  const size_t stride = ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
  const size_t used = (static_cast<size_t>(width) * bitCount + 7) / 8;
  // The last row may come without its padding.
  if (pixelOffset > d.size() || d.size() - pixelOffset < used ||
      (d.size() - pixelOffset - used) / stride + 1 < static_cast<size_t>(height))
    return false;

  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  // The sides passed SizeAllowed, so they fit in int. This resize can throw std::bad_alloc, which
  // DecodePicture catches.
  out->pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  // fileRow follows storage order; y sends the first stored row of a bottom-up file to the bottom
  // of the picture.
  for (int fileRow = 0; fileRow < h; ++fileRow) {
    const unsigned char* src = d.data() + pixelOffset + static_cast<size_t>(fileRow) * stride;
    const int y = topDown ? fileRow : h - 1 - fileRow;
    uint32_t* dst = out->pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    for (int x = 0; x < w; ++x) {
      if (bitCount == 8) {
        // An index beyond a short palette fails the whole picture, and the rows already written
        // are cleared.
        if (src[x] >= palette.size()) {
          out->pixels.clear();
          return false;
        }
        dst[x] = palette[src[x]];
      } else if (bitCount == 24) {
        const unsigned char* p = src + static_cast<size_t>(x) * 3;
        dst[x] = Argb(255, p[2], p[1], p[0]);
      } else {
        const unsigned char* p = src + static_cast<size_t>(x) * 4;
        const uint32_t v =
            p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
        if (compression == kBiRgb) {
          dst[x] = Argb(255, p[2], p[1], p[0]);  // the fourth byte of a plain 32-bit row is unused
        } else {
          // Without an alpha mask the pixel is opaque; a colour whose mask is zero comes out as 0.
          dst[x] = Argb(alpha.mask ? alpha.Get(v) : 255, red.Get(v), green.Get(v), blue.Get(v));
        }
      }
    }
  }
  out->width = w;
  out->height = h;
  return true;
}

}  // namespace

// Looks only at the leading signature: FF D8 FF for JPEG, the eight-byte PNG signature, or "BM"
// for BMP. The decoders validate everything after it.
PictureFormat DetectPictureFormat(const Bytes& data) {
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
    return PictureFormat::Jpeg;
  if (data.size() >= 8 && std::memcmp(data.data(), kPng, 8) == 0) return PictureFormat::Png;
  if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') return PictureFormat::Bmp;
  return PictureFormat::Unknown;
}

// Clears out first and again on any failure, so a failed decode leaves neither partial pixels nor
// sides behind.
bool DecodePicture(const Bytes& data, Picture* out) {
  *out = Picture();
  bool ok = false;
  try {
    switch (DetectPictureFormat(data)) {
      case PictureFormat::Jpeg: {
        std::vector<unsigned char> row;
        ok = DecodeJpeg(data, out, &row);
        break;
      }
      case PictureFormat::Png: ok = DecodePng(data, out); break;
      case PictureFormat::Bmp: ok = DecodeBmp(data, out); break;
      case PictureFormat::Unknown: break;
    }
  } catch (const std::bad_alloc&) {
    ok = false;  // the BMP decoder's blocks: too large for the memory left
  }
  if (!ok) *out = Picture();
  return ok;
}

// Nearest-neighbour scaling by perMille/1000 on each side. A result that rounds to zero or exceeds
// the size limits gives an empty Picture. For example, 300x200 at 500 becomes 150x100, and output
// pixel (x, y) reads source pixel (2x, 2y).
Picture ScalePicture(const Picture& src, int perMille) {
  Picture out;
  if (src.Empty() || perMille <= 0) return out;
  // At exactly 1000 the source is returned as a copy without resampling.
  if (perMille == 1000) return src;
  const int64_t w = int64_t{src.width} * perMille / 1000;
  const int64_t h = int64_t{src.height} * perMille / 1000;
  if (!SizeAllowed(w, h)) return out;
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.pixels.resize(static_cast<size_t>(w * h));
  for (int y = 0; y < out.height; ++y) {
    // Integer division picks the source row: scaling 200 rows to 100, row 37 reads row 37*200/100
    // = 74.
    const int64_t sy = int64_t{y} * src.height / out.height;
    for (int x = 0; x < out.width; ++x) {
      const int64_t sx = int64_t{x} * src.width / out.width;
      out.pixels[static_cast<size_t>(y) * out.width + x] =
          src.pixels[static_cast<size_t>(sy * src.width + sx)];
    }
  }
  return out;
}

// Draws src with its top-left corner at (x, y) onto a dstWidth-by-dstHeight ARGB buffer, clipped
// to where the buffer and the clip rectangle overlap (right and bottom exclusive). Each pixel is
// weighted by source alpha times opacity, and the destination's alpha byte is kept.
void BlendPicture(uint32_t* dst, int dstWidth, int dstHeight, const Picture& src, int x, int y,
                  int transparencyPercent, int clipLeft, int clipTop, int clipRight,
                  int clipBottom) {
  if (src.Empty() || dst == nullptr) return;
  // Transparency is clamped to 0..100 and turned into opacity, so 30 gives 70.
  const int opacity = 100 - (transparencyPercent < 0     ? 0
                             : transparencyPercent > 100 ? 100
                                                         : transparencyPercent);
  if (opacity == 0) return;
  // Work in 64 bits so that positions far outside the box cannot overflow.
  const int64_t left = std::max<int64_t>({0, clipLeft, x});
  const int64_t top = std::max<int64_t>({0, clipTop, y});
  const int64_t right = std::min<int64_t>({dstWidth, clipRight, int64_t{x} + src.width});
  const int64_t bottom = std::min<int64_t>({dstHeight, clipBottom, int64_t{y} + src.height});
  // Full weight on the scale used for a: source alpha 255 times opacity 100.
  constexpr uint32_t kFull = 255 * 100;
  for (int64_t row = top; row < bottom; ++row) {
    uint32_t* d = dst + row * dstWidth;
    // Offset so that s[col] is the source pixel under destination column col, which is source
    // column col - x.
    const uint32_t* s = src.pixels.data() + (row - y) * src.width - x;
    for (int64_t col = left; col < right; ++col) {
      const uint32_t sp = s[col];
      const uint32_t a = (sp >> 24) * static_cast<uint32_t>(opacity);
      if (a == 0) continue;
      const uint32_t dp = d[col];
      // An opaque source pixel at full opacity copies its colour straight across and keeps the
      // destination's alpha.
      if (a == kFull) {
        d[col] = (dp & 0xFF000000u) | (sp & 0x00FFFFFFu);
        continue;
      }
      uint32_t mixed = dp & 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t sc = (sp >> shift) & 0xFF;
        const uint32_t dc = (dp >> shift) & 0xFF;
        // Per channel, a rounded weighted mean. At alpha 255 and opacity 50, a = 12750 of 25500,
        // so sc 200 over dc 100 gives (200*12750 + 100*12750 + 12750)/25500 = 150.
        mixed |= ((sc * a + dc * (kFull - a) + kFull / 2) / kFull) << shift;
      }
      d[col] = mixed;
    }
  }
}
