/*
 * Encodes pictures as PNG through libpng. RGB565 input is first widened into a packed RGB buffer
 * and then takes the same path as RGB. WritePng owns the temporary, its removal and the final
 * rename, while Encode sees only an open stream and reports success or failure.
 */
#include "host/png_writer.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/host/files.h"

namespace host {

namespace {

// libpng reports errors by longjmp; nothing with a destructor lives across it.
bool Encode(std::FILE* f, int w, int h, const uint8_t* rgb) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // The jump target must be set before the first libpng call below that can fail; such a failure
  // comes back here with a nonzero value.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, f);
  png_set_compression_level(png, 3);  // sharp pixel art packs well even at a fast level
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The cast comes first so that the whole offset is computed in size_t, not int.
  for (int y = 0; y < h; ++y) png_write_row(png, rgb + static_cast<size_t>(y) * w * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, int w, int h, const uint8_t* rgb, std::string& error) {
  std::string why;
  const int fd = platform::CreateTemporary(path, why);
  std::FILE* f = fd < 0 ? nullptr : fdopen(fd, "wb");
  if (!f) {
    // The message is taken from errno first, since close and remove may change it.
    if (fd >= 0) why = std::strerror(errno), close(fd), std::remove((path + ".part").c_str());
    error = "cannot write " + path + ": " + why;
    return false;
  }
  const bool encoded = Encode(f, w, h, rgb);
  // Closed even after a failed encode; fclose also writes out what stdio still buffers, so a full
  // disk may show only here.
  const bool closed = std::fclose(f) == 0;
  if (!encoded || !closed) {
    std::remove((path + ".part").c_str());
    why = "the picture could not be written whole";
  }
  // The rename is tried only for a whole file; why comes from whichever step failed.
  if (!encoded || !closed || !platform::CommitTemporary(path, why)) {
    error = "could not write " + path + ": " + why;
    return false;
  }
  return true;
}

bool WriteRgb565Png(const std::string& path, const uint16_t* pixels, int w, int h, int pitch, std::string& error) {
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  uint8_t* out = rgb.data();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint16_t c = pixels[y * pitch + x];
      // Repeating the top bits in the low ones maps full scale to 255: red 31 gives 248 | 7, green
      // 63 gives 252 | 3, and 0 stays 0.
      const int r = c >> 11, g = (c >> 5) & 63, b = c & 31;
      *out++ = static_cast<uint8_t>((r << 3) | (r >> 2));
      *out++ = static_cast<uint8_t>((g << 2) | (g >> 4));
      *out++ = static_cast<uint8_t>((b << 3) | (b >> 2));
    }
  }
  return WritePng(path, w, h, rgb.data(), error);
}

}  // namespace host
