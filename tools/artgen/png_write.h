// Preview pictures as PNG files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace artgen {

// An 8-bit RGB image for previews.
struct Rgb8Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes per pixel
  Rgb8Image(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(3 * w * h)) {}
  void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* p = &rgb[static_cast<size_t>(3 * (y * width + x))];
    p[0] = r;
    p[1] = g;
    p[2] = b;
  }
  void Set565(int x, int y, uint16_t v) {
    Set(x, y, static_cast<uint8_t>((v >> 11) * 255 / 31), static_cast<uint8_t>(((v >> 5) & 63) * 255 / 63),
        static_cast<uint8_t>((v & 31) * 255 / 31));
  }
};

// Nearest-neighbour enlargement by an integer factor.
Rgb8Image Enlarge(const Rgb8Image& image, int factor);

// Writes the image; false (with a message on stderr) if that fails.
bool WritePng(const std::string& path, const Rgb8Image& image);

}  // namespace artgen
