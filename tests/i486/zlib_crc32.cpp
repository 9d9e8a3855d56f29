// zlib's crc32 for the i486 test build, which has no 32-bit zlib to link: the
// frame log's picture crc is the host's only use, and the core's CRC-32 is the
// same function.
#include <zlib.h>

#include "framework/crc32.h"

extern "C" uLong crc32(uLong crc, const Bytef* buf, uInt len) {
  if (buf == nullptr) return 0;
  return framework::Crc32(buf, len, static_cast<uint32_t>(crc));
}
