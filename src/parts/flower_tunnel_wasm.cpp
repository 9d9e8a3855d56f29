// The flower tunnel's loop in wasm32 with simd128: the texel addresses of a
// row worked out four lanes at a time, the texels read straight into lanes
// a row later.
#include "parts/tunnel_parts.h"

#if HORIZON_FORMS_WASM
#include "framework/lanes128.h"
#include "parts/flower_table.h"

namespace parts {
namespace fast {

// The table's layout and mask as the other forms read it (flower_tunnel.cpp):
// window position (0, 0) reads row 280 - wy, column 319 - wx; an entry is a
// texel's byte offset, masked to stay in the texture run.
void DrawFlowerTunnelWasm(uint16_t* fb, const uint32_t* table, const uint8_t* textures, int32_t wx, int32_t wy,
                          uint32_t s) {
  using namespace framework::lanes128;
  constexpr int kWidth = 320, kHeight = 200;
  const v128_t mask = wasm_i32x4_splat(0x1FFFE);
  const v128_t base = wasm_i32x4_splat(static_cast<int32_t>(AddressOf(textures + s)));
  const uint32_t* entries = table + kFlowerColumns * (280 - wy) + (319 - wx);
  alignas(16) uint32_t address[2][kWidth];
  const auto addresses = [&](uint32_t* out, const uint32_t* row) {
    for (int c = 0; c < kWidth; c += 4)
      wasm_v128_store(out + c, wasm_i32x4_add(wasm_v128_and(wasm_v128_load(row + c), mask), base));
  };
  addresses(address[0], entries);
  for (int r = 0; r < kHeight; ++r, fb += kWidth) {
    if (r + 1 < kHeight) addresses(address[(r + 1) & 1], entries + kFlowerColumns * (r + 1));
    const uint32_t* row = address[r & 1];
    for (int c = 0; c < kWidth; c += 8) wasm_v128_store(fb + c, ReadTexels(row + c));
  }
}

}  // namespace fast
}  // namespace parts

#endif  // HORIZON_FORMS_WASM
