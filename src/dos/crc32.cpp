#include "dos/crc32.h"

#include <cstring>

namespace dos {
namespace {

// gTable[0] is the byte-wise table; gTable[t][i] is the CRC of byte i
// followed by t zero bytes, so that eight reads fold eight bytes.
uint32_t gTable[8][256];
bool gReady = false;
// The wide tables: gWide[t][i] folds the 16-bit value i followed by 2t zero
// bytes, so that four reads fold eight bytes.
uint32_t (*gWide)[65536] = nullptr;

void Build() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    gTable[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i)
    for (int t = 1; t < 8; ++t) gTable[t][i] = (gTable[t - 1][i] >> 8) ^ gTable[0][gTable[t - 1][i] & 0xFF];
  gReady = true;
}

uint32_t Bytes(uint32_t c, const uint8_t* p, uint32_t bytes) {
  for (; bytes; --bytes) c = gTable[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return c;
}

}  // namespace

void UseWideTables(void* memory) {
  if (!gReady) Build();
  gWide = static_cast<uint32_t(*)[65536]>(memory);
  if (!gWide) return;
  // The low byte of i comes first in the data, so it has the longer way.
  for (int t = 0; t < 4; ++t)
    for (uint32_t i = 0; i < 65536; ++i) gWide[t][i] = gTable[2 * t + 1][i & 0xFF] ^ gTable[2 * t][i >> 8];
}

uint32_t Crc32(const void* data, uint32_t bytes) {
  if (!gReady) Build();
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t c = 0xFFFFFFFFu;
  if (gWide) {
    for (; bytes >= 8; bytes -= 8, p += 8) {
      uint32_t lo, hi;  // little-endian, as the table order wants
      memcpy(&lo, p, 4);
      memcpy(&hi, p + 4, 4);
      lo ^= c;
      c = gWide[3][lo & 0xFFFF] ^ gWide[2][lo >> 16] ^ gWide[1][hi & 0xFFFF] ^ gWide[0][hi >> 16];
    }
    return ~Bytes(c, p, bytes);
  }
  for (; bytes >= 8; bytes -= 8, p += 8) {
    // The first four bytes meet the running CRC; the last four go to their
    // tables as they lie (byte loads, no shifts: fewer i486 instructions).
    uint32_t lo;
    memcpy(&lo, p, 4);
    lo ^= c;
    c = gTable[7][lo & 0xFF] ^ gTable[6][(lo >> 8) & 0xFF] ^ gTable[5][(lo >> 16) & 0xFF] ^ gTable[4][lo >> 24] ^
        gTable[3][p[4]] ^ gTable[2][p[5]] ^ gTable[1][p[6]] ^ gTable[0][p[7]];
  }
  return ~Bytes(c, p, bytes);
}

}  // namespace dos
