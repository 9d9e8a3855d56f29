// Pictures as the generator holds them: a true-colour canvas while painting,
// an indexed picture with a 256-entry 6-bit palette as the program carries it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "art_math.h"

namespace artgen {

struct Canvas {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  std::vector<uint8_t> opaque;  // 0 = transparent (becomes the black index 0)

  Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w * h)), opaque(static_cast<size_t>(w * h), 1) {}
  Rgb& At(int x, int y) { return pixels[static_cast<size_t>(y * width + x)]; }
  const Rgb& At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

struct IndexedPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> indices;        // width*height, row-major
  std::array<uint8_t, 768> palette{};  // 256 x (r, g, b), each 0..63

  // The picture's bytes as the program carries them: indices, then palette.
  std::vector<uint8_t> Bytes() const;
  // The RGB565 pixel the program makes of palette entry i.
  uint16_t Pixel565(int i) const;
};

// Turns a canvas into an indexed picture. Opaque pixels share the palette
// entries 1..255 (or 0..255 when the canvas has no transparent pixel); every
// entry is chosen on the RGB565 grid, so nothing is lost when the program
// converts it, and none of them converts to 0 (black is kept for transparency).
IndexedPicture Quantize(const Canvas& canvas);

// The program's palette conversion.
inline uint16_t PaletteToPixel(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint16_t>(((r >> 1) << 11) | (g << 5) | (b >> 1));
}

}  // namespace artgen
