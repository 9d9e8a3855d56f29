// AVX-512 pieces for the picture loops' wide paths on x86-64: RGB565 adds and
// mixes on 32 16-bit lanes, 256-entry byte tables looked up 64 bytes at a
// time, texel gathers from 256x256 textures. (Where a loop can work out its
// indices ahead, scalar reads from an index buffer beat the gathers on Zen 4:
// the tunnel layers and the title tunnel read theirs so.)
//
// Everything here is of the Wide tier (framework/forms.h): compiled for
// AVX-512 whatever the build's own flags, so call it from a function marked
// HORIZON_TARGET_WIDE (which the helpers then inline into), listed as a Wide
// form. Other builds (the i386 of the DOS program, wasm32) see nothing of
// this file.
#pragma once

#include "framework/forms.h"

#if HORIZON_FORMS_X86_64
#include <cstdint>

namespace framework::lanes512 {

// AddSaturate on each 16-bit lane. The fields' sums below their top bits
// cannot leave the field; the top bit's carry is the majority of the two top
// bits and the carry into it; a field that carries out is filled with ones.
HORIZON_TARGET_WIDE_INLINE __m512i AddSaturate565(__m512i a, __m512i b) {
  const __m512i top = _mm512_set1_epi16(static_cast<int16_t>(0x8410));
  const __m512i rest = _mm512_set1_epi16(0x7BEF);
  const __m512i low = _mm512_add_epi16(_mm512_and_si512(a, rest), _mm512_and_si512(b, rest));
  // 0xE8: the majority of a, b and low.
  const __m512i carry = _mm512_and_si512(_mm512_ternarylogic_epi32(a, b, low, 0xE8), top);
  // Each carry bit minus the field's lowest bit (bit 15 less bit 11, 10 less
  // 5, 4 less 0) fills the field below it; with the carry added it is all ones.
  // 0xF8: A OR (B AND C).
  const __m512i lowest =
      _mm512_ternarylogic_epi32(_mm512_and_si512(_mm512_srli_epi16(carry, 4), _mm512_set1_epi16(0x0801)),
                                _mm512_srli_epi16(carry, 5), _mm512_set1_epi16(0x0020), 0xF8);
  const __m512i fill = _mm512_sub_epi16(_mm512_add_epi16(carry, carry), lowest);
  // low XOR ((a XOR b) AND top) (0x78), as low's top bits are the carries
  // into the top bits; then OR fill.
  const __m512i sum = _mm512_ternarylogic_epi32(low, _mm512_xor_si512(a, b), top, 0x78);
  return _mm512_or_si512(sum, fill);
}

// AverageMix on each 16-bit lane. Both masked values are even, so the
// rounding average (x + y + 1) >> 1 adds nothing.
HORIZON_TARGET_WIDE_INLINE __m512i AverageMix565(__m512i a, __m512i b) {
  const __m512i keep = _mm512_set1_epi16(static_cast<int16_t>(0xF7DE));
  return _mm512_avg_epu16(_mm512_and_si512(a, keep), _mm512_and_si512(b, keep));
}

// AverageMix(t, t) on each lane: each field's lowest bit cleared.
HORIZON_TARGET_WIDE_INLINE __m512i Halve565(__m512i t) {
  return _mm512_and_si512(t, _mm512_set1_epi16(static_cast<int16_t>(0xF7DE)));
}

// A 256-entry byte table in four registers of 64 entries.
struct ByteTable {
  __m512i q0, q1, q2, q3;  // entries 0-63, 64-127, 128-191, 192-255
};

HORIZON_TARGET_WIDE_INLINE ByteTable LoadByteTable(const uint8_t* entries) {
  return {_mm512_loadu_si512(entries), _mm512_loadu_si512(entries + 64), _mm512_loadu_si512(entries + 128),
          _mm512_loadu_si512(entries + 192)};
}

// table[index] for each of 64 bytes: a two-register permute over the low
// seven bits for each half of the table, the half chosen by bit 7.
HORIZON_TARGET_WIDE_INLINE __m512i LookUpBytes(const ByteTable& table, __m512i index) {
  const __m512i low = _mm512_permutex2var_epi8(table.q0, index, table.q1);
  const __m512i high = _mm512_permutex2var_epi8(table.q2, index, table.q3);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
}

// Each 16-bit lane with its low byte x replaced by table[x], its high byte
// kept: the permutes write only the low bytes, the first those below 128,
// the second the rest (which the first left as they were).
HORIZON_TARGET_WIDE_INLINE __m512i LookUpLowBytes(const ByteTable& table, __m512i words) {
  constexpr __mmask64 kLowBytes = 0x5555555555555555ull;
  const __mmask64 high = _mm512_test_epi8_mask(words, _mm512_set1_epi16(0x0080));
  const __m512i first = _mm512_mask2_permutex2var_epi8(table.q0, words, kLowBytes & ~high, table.q1);
  return _mm512_mask2_permutex2var_epi8(table.q2, first, high, table.q3);
}

// texture[index] for each of 32 16-bit lanes, by two hardware gathers. Each
// reads the aligned 32-bit word holding its texel (index / 2), so no read
// leaves the 128 KB of a 256x256 texture, and the word's half is chosen by
// the index's lowest bit as the gathered words are packed back to 16 bits.
HORIZON_TARGET_WIDE_INLINE __m512i GatherTexels(const uint16_t* texture, __m512i index) {
  const __m512i pairs = _mm512_srli_epi16(index, 1);
  // (The masked forms: the plain ones start from an undefined register,
  // which GCC 12 warns about.)
  constexpr __mmask16 kAll = 0xFFFF;
  const __m512i zero = _mm512_setzero_si512();
  const __m512i first = _mm512_mask_i32gather_epi32(
      zero, kAll, _mm512_maskz_cvtepu16_epi32(kAll, _mm512_maskz_extracti64x4_epi64(0xFF, pairs, 0)), texture, 4);
  const __m512i second = _mm512_mask_i32gather_epi32(
      zero, kAll, _mm512_maskz_cvtepu16_epi32(kAll, _mm512_maskz_extracti64x4_epi64(0xFF, pairs, 1)), texture, 4);
  // Word 2i of (first, second) is the low half of gathered word i, 2i + 1 its high half.
  const __m512i even = _mm512_set_epi16(62, 60, 58, 56, 54, 52, 50, 48, 46, 44, 42, 40, 38, 36, 34, 32, 30, 28, 26,
                                        24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
  // 0xF8: even OR (index AND 1).
  const __m512i pick = _mm512_ternarylogic_epi32(even, index, _mm512_set1_epi16(1), 0xF8);
  return _mm512_permutex2var_epi16(first, pick, second);
}

}  // namespace framework::lanes512

#endif  // HORIZON_FORMS_X86_64
