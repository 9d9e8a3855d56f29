/*
 * Enlarges preview images by repeating pixels and writes them through libpng's simplified API.
 */
#include "png_write.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace artgen {

// Integer division maps each output pixel back to its source: at factor 4, columns 4 to 7 all read
// column 1.
Rgb8Image Enlarge(const Rgb8Image& image, int factor) {
  Rgb8Image out(image.width * factor, image.height * factor);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      std::memcpy(&out.rgb[static_cast<size_t>(3 * (y * out.width + x))],
                  &image.rgb[static_cast<size_t>(3 * ((y / factor) * image.width + x / factor))], 3);
  return out;
}

bool WritePng(const std::string& path, const Rgb8Image& image) {
  png_image png;
  // The simplified API expects a zeroed struct with the version set before the write call.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  // A row stride of 0 means tightly packed rows, which is how Rgb8Image stores them.
  if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), 0, nullptr)) {
    std::fprintf(stderr, "artgen: cannot write %s: %s\n", path.c_str(), png.message);
    return false;
  }
  return true;
}

}  // namespace artgen
