/*
 * Reduces RGB565 texels to brightness bytes, which DepthGlowOpening compares with its threshold.
 */
#include "parts/dissolve_map.h"

#include <cstdint>
#include <cstring>

#include "framework/work_arena.h"

namespace parts {

void BuildDissolveMap() {
  const uint16_t* texture = framework::gArena.TealMixTexture;
  uint8_t* map = framework::gArena.DissolveMap;
  for (int y = 0; y < 240; ++y) {
    uint8_t* row = map + 320 * y;
    for (int x = 0; x < 256; ++x) {
      const uint32_t c = texture[256 * y + x];
      const uint32_t r = c >> 11, g = (c >> 5) & 63, b = c & 31;
      // White gives (248 + 252 + 248) / 3 = 249, so any colour fits the byte.
      row[x] = static_cast<uint8_t>((8 * r + 4 * g + 8 * b) / 3);
    }
    // Must follow the x loop, as it copies columns that loop has just written.
    std::memcpy(row + 256, row, 64);
  }
}

}  // namespace parts
