// PNG files of RGB pictures (libpng), written whole or not at all.
#pragma once
#include <cstdint>
#include <string>

namespace host {

// Writes w x h RGB (3 bytes per pixel, rows from the top) to `path` through a
// temporary file renamed into place. False with `error` set when it fails.
bool WritePng(const std::string& path, int w, int h, const uint8_t* rgb, std::string& error);
// The same for w x h RGB565 pixels, rows `pitch` pixels apart (the program's
// pictures: FrameBuffer has 320), fields widened to 8 bits.
bool WriteRgb565Png(const std::string& path, const uint16_t* pixels, int w, int h, int pitch, std::string& error);

}  // namespace host
