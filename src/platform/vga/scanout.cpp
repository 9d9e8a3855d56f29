/*
 * Turns video memory into an RGB or RGBA picture and resizes such pictures. ScanOut takes the
 * geometry from the card's mode, then fills each output row in one of three ways: a copy of the
 * row above, a decoded memory line, or black. The pixel format follows the mode's green width, and
 * the picture's alpha flag, set by the caller beforehand, picks the decoder. ScaleNearest works on
 * a finished picture and needs no card.
 */
#include "platform/vga/scanout.h"

#include <cstring>

#include "platform/vga/vga.h"

namespace platform {

void Picture::Resize(int w, int h) {
  width = w;
  height = h;
  rgb.resize(static_cast<size_t>(w) * h * PixelBytes());
}

namespace {

// 5 and 6 bit fields widened by repeating their top bits (31 -> 255, 63 -> 255).
inline uint8_t Widen5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
// For example 32 becomes 128 | 2 = 130.
inline uint8_t Widen6(uint32_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// RGB565 to the three bytes, one table entry per pixel value.
struct Rgb565Table {
  uint8_t rgb[65536][4];
  Rgb565Table() {
    for (uint32_t p = 0; p < 65536; ++p) {
      rgb[p][0] = Widen5(p >> 11);
      rgb[p][1] = Widen6((p >> 5) & 63);
      rgb[p][2] = Widen5(p & 31);
      rgb[p][3] = 0;
    }
  }
};
const Rgb565Table& Table565() {
  // Built on the first call and shared by later ones.
  static const Rgb565Table table;
  return table;
}

void DecodeLine(const uint8_t* src, int width, bool rgb565, uint8_t* dst) {
  if (rgb565) {
    const Rgb565Table& t = Table565();
    // Pixels are stored low byte first: 00h F8h is F800h, pure red, and gives 255, 0, 0. Only
    // three of the entry's four bytes are copied, as the output has no room for the fourth.
    for (int x = 0; x < width; ++x, src += 2, dst += 3) std::memcpy(dst, t.rgb[src[0] | (src[1] << 8)], 3);
    return;
  }
  for (int x = 0; x < width; ++x, src += 2, dst += 3) {
    const uint32_t p = src[0] | (uint32_t{src[1]} << 8);
    if (rgb565) {
      dst[0] = Widen5(p >> 11);
      dst[1] = Widen6((p >> 5) & 63);
    } else {
      dst[0] = Widen5((p >> 10) & 31);
      dst[1] = Widen5((p >> 5) & 31);
    }
    dst[2] = Widen5(p & 31);
  }
}

// With alpha, each pixel's four bytes worked out in one word: lane-wise
// arithmetic, which the compiler widens to vectors, instead of table reads.
void DecodeLineAlpha(const uint8_t* src, int width, bool rgb565, uint8_t* dst) {
  for (int x = 0; x < width; ++x) {
    uint16_t p16;
    // memcpy because the source is a plain byte pointer with no promise of 16-bit alignment.
    std::memcpy(&p16, src + 2 * x, 2);
    const uint32_t p = p16;
    const uint32_t r = rgb565 ? Widen5(p >> 11) : Widen5((p >> 10) & 31);
    const uint32_t g = rgb565 ? Widen6((p >> 5) & 63) : Widen5((p >> 5) & 31);
    // Red sits in the lowest byte, so a little-endian store puts red, green, blue, alpha in memory
    // order.
    const uint32_t word = r | g << 8 | uint32_t{Widen5(p & 31)} << 16 | 0xFF000000u;
    std::memcpy(dst + 4 * x, &word, 4);
  }
}

void Black(uint8_t* dst, size_t bytes, bool alpha) {
  std::memset(dst, 0, bytes);
  // Zeroed alpha would mean transparent, not black.
  if (alpha)
    for (size_t i = 3; i < bytes; i += 4) dst[i] = 0xFF;
}

}  // namespace

void ScanOut(Vga& vga, Picture& out) {
  const DisplayMode& mode = vga.Mode();
  if (!mode.graphics) {
    out.Resize(mode.width, mode.height);
    Black(out.rgb.data(), out.rgb.size(), out.alpha);
    return;
  }
  vga.SyncWindow();
  const int width = mode.width, lines = vga.ScanLines(), repeat = vga.LineRepeat();
  out.Resize(width, lines);
  const size_t rowBytes = static_cast<size_t>(width) * 2, outRow = static_cast<size_t>(width) * out.PixelBytes();
  const uint8_t* vram = vga.Vram();
  for (int y = 0; y < lines; ++y) {
    uint8_t* dst = out.rgb.data() + y * outRow;
    if (y % repeat) {  // the same memory line again
      std::memcpy(dst, dst - outRow, outRow);
      continue;
    }
    const size_t at = static_cast<size_t>(y / repeat) * rowBytes;
    // A row that would run past the end of video memory is shown black instead of being read.
    if (at + rowBytes > kVramBytes) {
      Black(dst, outRow, out.alpha);
      continue;
    }
    if (out.alpha) DecodeLineAlpha(vram + at, width, mode.greenBits != 5, dst);
    else DecodeLine(vram + at, width, mode.greenBits != 5, dst);
  }
}

// Both pictures must have alpha off: the offsets here count three bytes per pixel.
void ScaleNearest(const Picture& in, int w, int h, Picture& out) {
  out.Resize(w, h);
  if (in.width == 0 || in.height == 0) {
    std::memset(out.rgb.data(), 0, out.rgb.size());
    return;
  }
  for (int y = 0; y < h; ++y) {
    const int sy = static_cast<int>(static_cast<int64_t>(y) * in.height / h);
    uint8_t* dst = out.rgb.data() + static_cast<size_t>(y) * w * 3;
    // Rows that map to the same source row are copied, not sampled again. From 200 to 480 rows, y
    // = 0, 1 and 2 all map to source row 0, so 1 and 2 are copies; y = 3 moves on to row 1.
    if (y > 0 && sy == static_cast<int>(static_cast<int64_t>(y - 1) * in.height / h)) {
      std::memcpy(dst, dst - static_cast<size_t>(w) * 3, static_cast<size_t>(w) * 3);
      continue;
    }
    const uint8_t* src = in.rgb.data() + static_cast<size_t>(sy) * in.width * 3;
    for (int x = 0; x < w; ++x) {
      const uint8_t* s = src + static_cast<size_t>(static_cast<int64_t>(x) * in.width / w) * 3;
      dst[x * 3] = s[0];
      dst[x * 3 + 1] = s[1];
      dst[x * 3 + 2] = s[2];
    }
  }
}

}  // namespace platform
