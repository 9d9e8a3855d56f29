#include "parts/relief_light.h"

#include <cstring>

#include "parts/wide.h"
#if HORIZON_PARTS_WIDE
#include <immintrin.h>
#endif

#include "framework/frame.h"
#include "framework/work_arena.h"
#include "math/hmath.h"
#include "music/music.h"
#include "parts/parts.h"
#include "platform/pc.h"
#include "precalc/layers.h"
#include "precalc/pixel.h"
#include "video/present.h"

namespace parts {

namespace {
constexpr int kWidth = 320, kHeight = 200;
constexpr uint32_t kDivisor = 41943;  // music clock counts per step, about 35 ms
}  // namespace

void BuildBumpTable() {
  const framework::WorkArena& a = framework::gArena;
  const auto* relief = reinterpret_cast<const int8_t*>(a.ScratchPicture);
  for (int y = 3; y <= 196; ++y) {
    for (int x = 3; x <= 316; ++x) {
      const int p = y * kWidth + x;
      const int ex = relief[p + 3] - relief[p - 3] - ((x - 160) >> 1);
      const int ey = relief[p + 960] - relief[p - 960] - ((y - 100) >> 1);
      a.BumpTable[p] = static_cast<uint16_t>((ex + 128) + 256 * (ey + 128));  // kept to 16 bits
    }
  }
}

void BuildLightMap(const uint8_t* ball) {
  const framework::WorkArena& a = framework::gArena;
  auto* spot = reinterpret_cast<uint8_t*>(a.FrameBuffer);  // scratch
  for (int r = 0; r < 256; ++r) {
    for (int c = 0; c < 256; ++c) {
      const int dx = 128 - c, dy = 128 - r;
      const int q = hmath::RoundEven(2.0 * hmath::Sqrt(double(dx * dx + dy * dy)));
      const int v = (256 - q) & 255;
      spot[r * 256 + c] = static_cast<uint8_t>(hmath::RoundEven(v / 1.8));
    }
  }
  for (int i = 0; i < 65536; ++i)
    if (ball[i] == 0) spot[i] = 0;
  spot[128 * 256 + 128] = spot[128 * 256 + 127];
  for (int i = 0; i < 65536; ++i) {
    const uint16_t g = spot[i];
    a.LightMap[i] = static_cast<uint16_t>((g >> 3) << 11 | (g >> 2) << 5 | (g >> 3));
  }
}

namespace reference {

void ShadeRelief() {
  const framework::WorkArena& a = framework::gArena;
  const uint16_t offset = LightOffset;
  for (int p = 0; p < kWidth * kHeight; ++p) {
    const uint16_t i = static_cast<uint16_t>(a.BumpTable[p] + offset);
    a.FrameBuffer[p] = precalc::AddSaturate(a.ReliefTexture[p], a.LightMap[i]);
  }
}

}  // namespace reference

namespace fast {

// A row's light texels gathered straight into the picture, then the texture
// added to them lane by lane (the saturating add is the same either way round).
void ShadeRelief() {
  const framework::WorkArena& a = framework::gArena;
  const uint16_t offset = LightOffset;
  const uint16_t* light = a.LightMap;
  for (int first = 0; first < kWidth * kHeight; first += kWidth) {
    const uint16_t* bump = a.BumpTable + first;
    uint16_t* p = a.FrameBuffer + first;
    for (int c = 0; c < kWidth; c += 2) {  // two entries per 32-bit read, two texels per 32-bit store
      uint32_t pair;
      std::memcpy(&pair, bump + c, sizeof pair);
      const uint32_t i0 = (pair + offset) & 0xFFFFu, i1 = ((pair >> 16) + offset) & 0xFFFFu;
      pair = light[i0] | static_cast<uint32_t>(light[i1]) << 16;
      std::memcpy(p + c, &pair, sizeof pair);
    }
    precalc::fast::AddSaturateRow(p, a.ReliefTexture + first, kWidth);
  }
}

}  // namespace fast

namespace wide {

#if HORIZON_PARTS_WIDE
// GCC 12 takes the intrinsics' undefined starting values for uninitialised ones.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
// Thirty-two pixels a step: the light texels gathered as the 32-bit words at
// their addresses (the low halves kept; the word after the last texel lies
// in the light map's buffer, whose room runs past 128 KB), then the
// saturating add of the fast path's rows on 16-bit lanes.
HORIZON_PARTS_WIDE_TARGET void ShadeRelief() {
  const framework::WorkArena& a = framework::gArena;
  const __m512i offset = _mm512_set1_epi16(static_cast<short>(LightOffset));
  const __m512i top = _mm512_set1_epi16(static_cast<short>(0x8410));
  const __m512i redBlue = _mm512_set1_epi16(static_cast<short>(0x8010));
  const __m512i green = _mm512_set1_epi16(0x0400);
  // Words 0, 2, 4, ... of the two gathers: the texels in pixel order.
  const __m512i even = _mm512_set_epi16(62, 60, 58, 56, 54, 52, 50, 48, 46, 44, 42, 40, 38, 36, 34, 32, 30, 28, 26,
                                        24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
  static_assert(kWidth * kHeight % 32 == 0);
  for (int p = 0; p < kWidth * kHeight; p += 32) {
    const __m512i index = _mm512_add_epi16(_mm512_loadu_si512(a.BumpTable + p), offset);
    const __m512i i0 = _mm512_cvtepu16_epi32(_mm512_castsi512_si256(index));
    const __m512i i1 = _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(index, 1));
    const __m512i g0 = _mm512_i32gather_epi32(i0, a.LightMap, 2);
    const __m512i g1 = _mm512_i32gather_epi32(i1, a.LightMap, 2);
    const __m512i l = _mm512_permutex2var_epi16(g0, even, g1);
    const __m512i t = _mm512_loadu_si512(a.ReliefTexture + p);
    // low: the fields' sums below their top bits; carry: the top bits' carries
    // (the majority of the two top bits and the carry into them).
    const __m512i low = _mm512_add_epi16(_mm512_andnot_si512(top, t), _mm512_andnot_si512(top, l));
    const __m512i carry = _mm512_and_si512(_mm512_ternarylogic_epi32(t, l, low, 0xE8), top);
    const __m512i lowest = _mm512_or_si512(_mm512_srli_epi16(_mm512_and_si512(carry, redBlue), 4),
                                           _mm512_srli_epi16(_mm512_and_si512(carry, green), 5));
    const __m512i fill = _mm512_sub_epi16(_mm512_add_epi16(carry, carry), lowest);
    // low ^ ((t ^ l) & top), then the filled fields.
    const __m512i sum = _mm512_xor_si512(low, _mm512_ternarylogic_epi32(t, l, top, 0x28));
    _mm512_storeu_si512(a.FrameBuffer + p, _mm512_or_si512(sum, fill));
  }
}
#pragma GCC diagnostic pop
#else
void ShadeRelief() { fast::ShadeRelief(); }
#endif

}  // namespace wide

void ShadeRelief() {
#if defined(HORIZON_REFERENCE)
  reference::ShadeRelief();
#else
  if (wide::Available()) return wide::ShadeRelief();
  fast::ShadeRelief();
#endif
}

uint16_t LightOffsetAt(int32_t t) {
  const int lx = hmath::RoundEven(hmath::Cos(t / 13.0) * 100 + 20);
  const int ly = hmath::RoundEven(hmath::Sin(t / 23.0) * 100 - 20);
  return static_cast<uint16_t>(256 * ((lx >> 1) & 255) + (ly & 255));
}

void ReliefLight() {
  video::SetMode320x200();
  framework::KeyboardWatchOn();
  int32_t t = 0;  // the first step counts from the previous part's last frame
  for (;;) {
    LightOffset = LightOffsetAt(t);
    ShadeRelief();
    t += static_cast<int32_t>(framework::WaitFrame(kDivisor));
    video::PresentFrame();
    framework::TestEscape();
    if ((music::MusicPosition() >> 8) >= framework::PartIndex) return;
  }
}

}  // namespace parts
