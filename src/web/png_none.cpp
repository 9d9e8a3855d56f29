// PNG pictures in the WebAssembly builds: there is no libpng there, so
// --frames is for the native build (--dump-frames writes the raw pictures).
#include "host/png_writer.h"

namespace host {

bool WritePng(const std::string& path, int, int, const uint8_t*, std::string& error) {
  error = "cannot write " + path + ": PNG pictures (--frames) need the native build of horizon";
  return false;
}

bool WriteRgb565Png(const std::string& path, const uint16_t*, int w, int h, int, std::string& error) {
  return WritePng(path, w, h, nullptr, error);
}

}  // namespace host
