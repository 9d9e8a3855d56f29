// wasm32 simd128 pieces for the picture loops' Wasm forms: RGB565 adds and
// mixes on eight 16-bit lanes, texel reads straight into lanes.
//
// What the browsers' compilers (V8 on x86-64 here) make of the instructions
// decides the shapes: a texel read into a lane (v128.load16_lane) from an
// address read from memory is two instructions, against three or more from
// an address taken out of a lane (a vector-to-integer move each) or from a
// 16-bit index; a shuffle that is no plain shift of lanes becomes several
// instructions (its mask built through integer registers), and each swizzle
// two, so a 256-entry byte table (sixteen swizzles) costs more than reading
// its bytes one by one into lanes (v128.load8_lane). Other builds see
// nothing of this file.
#pragma once

#include "framework/forms.h"

#if HORIZON_FORMS_WASM
#include <cstdint>
#include <cstring>

namespace framework::lanes128 {

// Byte addresses in wasm memory (its pointers are 32 bits).
inline uint32_t AddressOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
inline const void* AtAddress(uint32_t address) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(address)); }

// The byte addresses of texture[index] for eight 16-bit indices, as eight
// 32-bit words at out.
inline void StoreTexelAddresses(uint32_t* out, const uint16_t* texture, v128_t index) {
  const v128_t base = wasm_i32x4_splat(static_cast<int32_t>(AddressOf(texture)));
  wasm_v128_store(out, wasm_i32x4_add(base, wasm_i32x4_shl(wasm_u32x4_extend_low_u16x8(index), 1)));
  wasm_v128_store(out + 4, wasm_i32x4_add(base, wasm_i32x4_shl(wasm_u32x4_extend_high_u16x8(index), 1)));
}

// The eight 16-bit texels at the addresses of StoreTexelAddresses, read into
// the lanes one by one, the addresses two to a 64-bit read (the loop is
// bound by its reads). Their addresses are best written well before (a batch
// ahead): read back at once they wait on the vector store.
inline v128_t ReadTexels(const uint32_t* address) {
  uint64_t pair[4];
  std::memcpy(pair, address, sizeof pair);
  const auto low = [](uint64_t x) { return AtAddress(static_cast<uint32_t>(x)); };
  const auto high = [](uint64_t x) { return AtAddress(static_cast<uint32_t>(x >> 32)); };
  v128_t out = wasm_i16x8_splat(0);
  out = wasm_v128_load16_lane(low(pair[0]), out, 0);
  out = wasm_v128_load16_lane(high(pair[0]), out, 1);
  out = wasm_v128_load16_lane(low(pair[1]), out, 2);
  out = wasm_v128_load16_lane(high(pair[1]), out, 3);
  out = wasm_v128_load16_lane(low(pair[2]), out, 4);
  out = wasm_v128_load16_lane(high(pair[2]), out, 5);
  out = wasm_v128_load16_lane(low(pair[3]), out, 6);
  out = wasm_v128_load16_lane(high(pair[3]), out, 7);
  return out;
}

// Each 16-bit lane i: table[bytes[2 * i]] in its low byte, 0 in its high
// byte; `bytes` is read byte by byte (the low bytes of eight 16-bit words).
// The compiler is kept from taking the bytes out of a vector load of the
// same words (a vector-to-integer move each, slower than the reads).
inline v128_t LookUpLowBytes(const uint8_t* table, const void* words) {
  const uint8_t* bytes = static_cast<const uint8_t*>(words);
  asm("" : "+r"(bytes));
  v128_t out = wasm_i16x8_splat(0);
  out = wasm_v128_load8_lane(table + bytes[0], out, 0);
  out = wasm_v128_load8_lane(table + bytes[2], out, 2);
  out = wasm_v128_load8_lane(table + bytes[4], out, 4);
  out = wasm_v128_load8_lane(table + bytes[6], out, 6);
  out = wasm_v128_load8_lane(table + bytes[8], out, 8);
  out = wasm_v128_load8_lane(table + bytes[10], out, 10);
  out = wasm_v128_load8_lane(table + bytes[12], out, 12);
  out = wasm_v128_load8_lane(table + bytes[14], out, 14);
  return out;
}

// AddSaturate on each 16-bit lane: each field shifted to the top of the
// lane, added with unsigned saturation, and shifted back.
inline v128_t AddSaturate565(v128_t a, v128_t b) {
  const v128_t red = wasm_i16x8_splat(static_cast<int16_t>(0xF800));
  const v128_t green = wasm_i16x8_splat(static_cast<int16_t>(0xFC00));
  const v128_t r = wasm_v128_and(wasm_u16x8_add_sat(wasm_v128_and(a, red), wasm_v128_and(b, red)), red);
  const v128_t g = wasm_u16x8_shr(
      wasm_v128_and(wasm_u16x8_add_sat(wasm_v128_and(wasm_i16x8_shl(a, 5), green), wasm_v128_and(wasm_i16x8_shl(b, 5), green)),
                    green),
      5);
  const v128_t blue = wasm_u16x8_shr(wasm_u16x8_add_sat(wasm_i16x8_shl(a, 11), wasm_i16x8_shl(b, 11)), 11);
  return wasm_v128_or(wasm_v128_or(r, g), blue);
}

// AverageMix on each 16-bit lane. Both masked values are even, so the
// rounding average (x + y + 1) >> 1 adds nothing.
inline v128_t AverageMix565(v128_t a, v128_t b) {
  const v128_t keep = wasm_i16x8_splat(static_cast<int16_t>(0xF7DE));
  return wasm_u16x8_avgr(wasm_v128_and(a, keep), wasm_v128_and(b, keep));
}

// AverageMix(t, t) on each lane: each field's lowest bit cleared.
inline v128_t Halve565(v128_t t) { return wasm_v128_and(t, wasm_i16x8_splat(static_cast<int16_t>(0xF7DE))); }

}  // namespace framework::lanes128

#endif  // HORIZON_FORMS_WASM
