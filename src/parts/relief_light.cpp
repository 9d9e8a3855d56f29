#include "parts/relief_light.h"

#include <cstddef>
#include <cstring>

#include "framework/lanes512.h"

#include "framework/frame.h"
#include "framework/work_arena.h"
#include "math/hmath.h"
#include "music/music.h"
#include "parts/parts.h"
#include "pc/pc.h"
#include "precalc/layers.h"
#include "precalc/pixel.h"
#include "precalc/spread_sums.h"
#include "video/present.h"

namespace parts {

namespace {
constexpr int kWidth = 320, kHeight = 200;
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

namespace sums {
namespace {

// Pixels spread (precalc/spread_sums.h) add into an index of the sum table.
struct SumTables {
  uint32_t texture[kWidth * kHeight];
  uint32_t light[2 * 65536];   // light[i] = SpreadPixel(LightMap[i mod 65536])
};
static_assert(sizeof(SumTables) == kReliefSumTableBytes);

SumTables* gSums = nullptr;

}  // namespace

void ShadeRelief() {
  if (!gSums) return fast::ShadeRelief();
  const framework::WorkArena& a = framework::gArena;
  const uint32_t* light = gSums->light + LightOffset;
  const uint16_t* sum = precalc::SaturatedSums();
  for (int p = 0; p < kWidth * kHeight; ++p) a.FrameBuffer[p] = sum[gSums->texture[p] + light[a.BumpTable[p]]];
}

#if HORIZON_FORMS_I386
// Five instructions a pixel and no 16-bit add: two pixels interleaved, so
// that no register is an address right after it was written (a 486 waits a
// cycle for that). Seven registers: the byte offset counting up to zero, the
// end of the bump table (the picture's at a fixed distance in the arena), the
// saturated sums, the texture's end, the light moved by the offset, and the
// two pixels. Chosen for DOSBox's count (an instruction a
// cycle); on a real 486 the reads of the sums and the light fall in 1.5 MB
// and miss its 8 KB cache more often than the rows form's in the 128 KB
// light map.
void ShadeReliefI386() {
  if (!gSums) return fast::ShadeRelief();
  const framework::WorkArena& a = framework::gArena;
  constexpr int32_t kBytes = 2 * kWidth * kHeight;
  int32_t i = -kBytes;
  const uint16_t* bumpEnd = a.BumpTable + kWidth * kHeight;
  const uint32_t* textureEnd = gSums->texture + kWidth * kHeight;
  const uint32_t* light = gSums->light + LightOffset;
  uint32_t x, y;
  // Pixels k/2 and k/2 + 1 before the ends (k: their byte offset).
#define HORIZON_RELIEF_PAIR(k)                                \
  "movzwl " #k "(%[bump],%[i]), %[x]\n\t"                    \
  "movzwl " #k "+2(%[bump],%[i]), %[y]\n\t"                  \
  "movl (%[light],%[x],4), %[x]\n\t"                         \
  "movl (%[light],%[y],4), %[y]\n\t"                         \
  "addl 2*" #k "(%[tex],%[i],2), %[x]\n\t"                  \
  "addl 2*" #k "+4(%[tex],%[i],2), %[y]\n\t"                \
  "movw (%[t],%[x],2), %w[x]\n\t"                            \
  "movw (%[t],%[y],2), %w[y]\n\t"                            \
  "movw %w[x], %c[fb]+" #k "(%[bump],%[i])\n\t"              \
  "movw %w[y], %c[fb]+" #k "+2(%[bump],%[i])\n\t"
  static_assert(kBytes % 16 == 0);
  asm volatile(
      "1:\n\t"
      HORIZON_RELIEF_PAIR(0)
      HORIZON_RELIEF_PAIR(4)
      HORIZON_RELIEF_PAIR(8)
      HORIZON_RELIEF_PAIR(12)
      "addl $16, %[i]\n\t"
      "jnz 1b"
      : [i] "+r"(i), [x] "=&r"(x), [y] "=&r"(y)
      : [bump] "r"(bumpEnd), [tex] "r"(textureEnd), [t] "r"(precalc::SaturatedSums()), [light] "r"(light),
        [fb] "i"(static_cast<int32_t>(framework::BufferOffset(framework::Buffer::FrameBuffer) -
                                          framework::BufferOffset(framework::Buffer::BumpTable)))
      : "cc", "memory");
#undef HORIZON_RELIEF_PAIR
}
#endif

}  // namespace sums

void UseReliefSumTables(void* memory) {
  sums::gSums = static_cast<sums::SumTables*>(memory);
  if (!sums::gSums) return;
  sums::SumTables& t = *sums::gSums;
  const framework::WorkArena& a = framework::gArena;
  precalc::SpreadPixels(a.ReliefTexture, t.texture, kWidth * kHeight);
  precalc::SpreadPixels(a.LightMap, t.light, 65536);
  std::memcpy(t.light + 65536, t.light, 4 * 65536);
}

#if HORIZON_FORMS_X86_64
namespace wide {

// Thirty-two pixels a step: the light texels by the hardware gathers, then
// the saturating add of the fast path's rows on 16-bit lanes.
HORIZON_TARGET_WIDE void ShadeRelief() {
  namespace lanes = framework::lanes512;
  const framework::WorkArena& a = framework::gArena;
  const __m512i offset = _mm512_set1_epi16(static_cast<int16_t>(LightOffset));
  static_assert(kWidth * kHeight % 32 == 0);
  for (int p = 0; p < kWidth * kHeight; p += 32) {
    const __m512i index = _mm512_add_epi16(_mm512_loadu_si512(a.BumpTable + p), offset);
    const __m512i light = lanes::GatherTexels(a.LightMap, index);
    _mm512_storeu_si512(a.FrameBuffer + p, lanes::AddSaturate565(_mm512_loadu_si512(a.ReliefTexture + p), light));
  }
}

}  // namespace wide
#endif

namespace {
constexpr framework::Form<ShadePass> kShadeReliefForms[] = {
    {"reference", framework::Tier::Reference, reference::ShadeRelief},
    {"rows", framework::Tier::Portable, fast::ShadeRelief},
#if HORIZON_FORMS_I386
    {"sum tables, i486 assembly", framework::Tier::I386, sums::ShadeReliefI386},
#endif
    {"sum tables", framework::Tier::I386, sums::ShadeRelief},
#if HORIZON_FORMS_X86_64
    {"AVX-512", framework::Tier::Wide, wide::ShadeRelief},
#endif
};
}  // namespace

framework::Forms<ShadePass> ShadeReliefForms() { return framework::FormsOf(kShadeReliefForms); }

void ShadeRelief() {
  framework::ChosenOf<kShadeReliefForms>()();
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
    t += static_cast<int32_t>(framework::WaitFrame(kReliefDivisor));
    video::PresentFrame();
    framework::TestEscape();
    if ((music::MusicPosition() >> 8) >= framework::PartIndex) return;
  }
}

}  // namespace parts
