// zlib's crc32 for the WebAssembly builds, which have no zlib to link (the
// emscripten port is not there offline): the frame log's FrameBuffer crc is
// the only use. The same CRC-32 (reflected polynomial EDB88320h), bytewise.
#include <zlib.h>

#include <array>

namespace {

std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[n] = c;
  }
  return t;
}

}  // namespace

extern "C" uLong crc32(uLong crc, const Bytef* buf, uInt len) {
  static const std::array<uint32_t, 256> table = MakeTable();
  if (!buf) return 0;
  auto c = static_cast<uint32_t>(crc) ^ 0xFFFFFFFFu;
  for (uInt i = 0; i < len; ++i) c = table[(c ^ buf[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}
