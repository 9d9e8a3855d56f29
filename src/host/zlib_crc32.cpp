#include "host/zlib_crc32.h"

#include <zlib.h>

namespace host {

uint32_t ZlibCrc32(const void* data, size_t bytes) {
  uLong crc = crc32(0, nullptr, 0);
  const auto* p = static_cast<const Bytef*>(data);
  for (size_t n; bytes; p += n, bytes -= n) {  // zlib's crc32 takes at most 4 GB a call
    n = bytes < 0x40000000u ? bytes : 0x40000000u;
    crc = crc32(crc, p, static_cast<uInt>(n));
  }
  return static_cast<uint32_t>(crc);
}

}  // namespace host
