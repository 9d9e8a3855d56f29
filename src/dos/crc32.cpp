#include "dos/crc32.h"

#include <cstring>

namespace dos {
namespace {

uint32_t gTable[4][256];
bool gReady = false;

void Build() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    gTable[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i)
    for (int t = 1; t < 4; ++t) gTable[t][i] = (gTable[t - 1][i] >> 8) ^ gTable[0][gTable[t - 1][i] & 0xFF];
  gReady = true;
}

}  // namespace

uint32_t Crc32(const void* data, uint32_t bytes) {
  if (!gReady) Build();
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t c = 0xFFFFFFFFu;
  for (; bytes >= 4; bytes -= 4, p += 4) {
    uint32_t word;  // little-endian, as the table order wants
    memcpy(&word, p, 4);
    c ^= word;
    c = gTable[3][c & 0xFF] ^ gTable[2][(c >> 8) & 0xFF] ^ gTable[1][(c >> 16) & 0xFF] ^ gTable[0][c >> 24];
  }
  for (; bytes; --bytes) c = gTable[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return ~c;
}

}  // namespace dos
