// What a monitor shows of the card: video memory read in the layout of the
// mode that is set, one image row per scan line. A mode row is width x 2
// bytes; each memory line is shown (CRT register 9 bits 4-0) + 1 times. Text
// mode shows nothing here (black); the console mirror covers text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class Vga;

// An RGB image, 3 bytes per pixel (red, green, blue), rows from the top; with
// `alpha` set, 4 bytes per pixel, the fourth 255: what a browser's canvas
// takes as it stands.
struct Picture {
  int width = 0, height = 0;
  bool alpha = false;
  std::vector<uint8_t> rgb;
  int PixelBytes() const { return alpha ? 4 : 3; }
  void Resize(int w, int h);  // keeps the storage when the size is unchanged
  const uint8_t* Pixel(int x, int y) const {
    return rgb.data() + (static_cast<size_t>(y) * width + x) * PixelBytes();
  }
};

// The picture of the current mode: width x scan lines (400 or 480 in graphics
// modes). Carries pending window writes into video memory first.
void ScanOut(Vga& vga, Picture& out);

// Nearest-neighbour scaling (sharp pixels) of an RGB picture to w x h.
void ScaleNearest(const Picture& in, int w, int h, Picture& out);

}  // namespace platform
