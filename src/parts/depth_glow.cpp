#include "parts/depth_glow.h"

#include <cstring>

#include "engine3d/fixed.h"
#include "engine3d/rasteriser.h"
#include "engine3d/scene.h"
#include "framework/forms.h"
#include "framework/work_arena.h"

namespace parts {

namespace {

using framework::gArena;

constexpr int32_t kPixels = engine3d::kScreenPixels;
constexpr int kDarkLevels = 17;  // levels 0 .. 16 darken
constexpr uint8_t kFarLevel = 10;

// The FadeTable level of pixel p. The ramp covers every glow value the torus
// scenes produce; a larger one (an out-of-range depth) reads its last entry,
// which is where the ramp's final run of 31s would go on.
inline uint32_t GlowLevel(int32_t p, int32_t depthOffset) {
  const int32_t s = engine3d::WrapSub(engine3d::WrapAdd(gArena.RadialTable[p], gArena.ZBuffer[p]), depthOffset);
  if (s >= 0) return kFarLevel;
  uint32_t g = 0u - static_cast<uint32_t>(s);
  if (g >= kGlowRampEntries) g = kGlowRampEntries - 1;
  return gArena.GlowRamp[g];
}

inline uint16_t Fade(uint32_t level, uint16_t colour) { return gArena.FadeTable[(level << 16) | colour]; }

uint16_t FadeEntry(int level, uint32_t c) {
  int r = static_cast<int>(c >> 11), g = static_cast<int>((c >> 5) & 63), b = static_cast<int>(c & 31);
  if (level < kDarkLevels) {
    r = r > level ? r - level : 0;
    g = g > 2 * level ? g - 2 * level : 0;
    b = b > level ? b - level : 0;
  } else {
    r += level - kFadeIdentity;
    if (r > 31) r = 31;
  }
  return static_cast<uint16_t>((r << 11) | (g << 5) | b);
}

}  // namespace

void BuildRadialTable() {
  int32_t* t = gArena.RadialTable;
  for (int32_t y = 0; y < engine3d::kScreenHeight; ++y)
    for (int32_t x = 0; x < engine3d::kScreenWidth; ++x)
      *t++ = (x - 160) * (x - 160) + (y - 110) * (y - 110) - 31684;
}

void BuildGlowRamp() {
  uint8_t* r = gArena.GlowRamp;
  std::memset(r, kFarLevel, 7500);
  r += 7500;
  for (int level = 10; level >= 1; --level, r += 320) std::memset(r, level, 320);
  for (int level = 17; level <= 30; ++level, r += 200) std::memset(r, level, 200);
  std::memset(r, 31, 87000);
}

void BuildFadeTableReference() {
  uint16_t* t = gArena.FadeTable;
  for (int level = 0; level < kFadeLevels; ++level)
    for (uint32_t c = 0; c < 65536; ++c) *t++ = FadeEntry(level, c);
}

// Each field maps on its own, so a level is 32 x 64 runs of 32 entries that
// differ only in blue.
void BuildFadeTableRuns() {
  uint16_t* t = gArena.FadeTable;
  for (int level = 0; level < kFadeLevels; ++level) {
    uint16_t red[32], green[64], blue[32];
    // Masked: a brightening level raises the red of a colour whose red is 0.
    for (uint32_t i = 0; i < 32; ++i) red[i] = FadeEntry(level, i << 11) & 0xf800;
    for (uint32_t i = 0; i < 64; ++i) green[i] = FadeEntry(level, i << 5) & 0x07e0;
    for (uint32_t i = 0; i < 32; ++i) blue[i] = FadeEntry(level, i) & 0x001f;
    for (int r = 0; r < 32; ++r) {
      for (int g = 0; g < 64; ++g, t += 32) {
        const uint16_t rg = static_cast<uint16_t>(red[r] | green[g]);
        for (int b = 0; b < 32; ++b) t[b] = static_cast<uint16_t>(rg | blue[b]);
      }
    }
  }
}

void DepthGlowReference() {
  uint16_t* f = gArena.FrameBuffer;
  const int32_t offset = engine3d::DepthOffset;
  for (int32_t p = 0; p < kPixels; ++p) {
    const uint32_t level = GlowLevel(p, offset);
    if (f[p] != 0) f[p] = Fade(level, f[p]);
  }
}

void DepthGlowOpeningReference() {
  uint16_t* f = gArena.FrameBuffer;
  const uint8_t* map = gArena.DissolveMap;
  const int32_t offset = engine3d::DepthOffset;
  for (int32_t p = 0; p < kPixels; ++p) {
    const uint32_t level = GlowLevel(p, offset);
    if (f[p] != 0) f[p] = map[p] > GlowOpenThreshold ? 0 : Fade(level, f[p]);
  }
}

namespace {

// The table loops' form of GlowLevel, on g = -s (wrapping): g below the
// ramp's length reads the ramp straight away, g = 0 (s = 0) included, whose
// entry is the far level; beyond it g above 2^31 is a positive s (far), and
// the rest a glow value past the ramp's end (its last entry). One unsigned
// compare on the common path in place of a sign test and a clamp.
inline uint32_t RampLevel(uint32_t g, const uint8_t* ramp) {
  if (g < kGlowRampEntries) return ramp[g];
  return g > 0x80000000u ? kFarLevel : ramp[kGlowRampEntries - 1];
}

// FadeTable's level rows, so that a pixel takes its row by the level alone.
struct FadeRows {
  const uint16_t* row[kFadeLevels];
  FadeRows() {
    for (int level = 0; level < kFadeLevels; ++level) row[level] = gArena.FadeTable + (level << 16);
  }
};

}  // namespace

// The level is read only for the pixels it changes: a black pixel stays black.
void DepthGlowTable() {
  uint16_t* f = gArena.FrameBuffer;
  const int32_t* radial = gArena.RadialTable;
  const int32_t* depth = gArena.ZBuffer;
  const uint8_t* ramp = gArena.GlowRamp;
  const FadeRows fade;
  const uint32_t offset = static_cast<uint32_t>(engine3d::DepthOffset);
  for (int32_t p = 0; p < kPixels; ++p) {
    const uint16_t c = f[p];
    if (c == 0) continue;
    const uint32_t g = offset - static_cast<uint32_t>(radial[p]) - static_cast<uint32_t>(depth[p]);
    f[p] = fade.row[RampLevel(g, ramp)][c];
  }
}

#if HORIZON_FORMS_I386
void DepthGlowTableI386() {
  // The table loop above, written out for the i486: the compiler's allocation
  // of its loop  // keeps the picture, the ramp and the fade rows on the stack and takes 22
  // instructions a lit pixel; held in registers (the offset and the table's
  // base read as operands) it takes 15. The level's row lies level << 17
  // bytes into FadeTable.
  int32_t p = -kPixels;
  uint32_t colour = 0, g;  // the colour's upper half stays zero: only its low half is written
  const uint32_t offset = static_cast<uint32_t>(engine3d::DepthOffset);
  const uint16_t* const fade = gArena.FadeTable;
  asm volatile(
      "1:\n\t"
      "movw (%[f],%[p],2), %w[c]\n\t"
      "testw %w[c], %w[c]\n\t"
      "jz 3f\n\t"
      "movl %[offset], %[g]\n\t"
      "subl (%[radial],%[p],4), %[g]\n\t"
      "subl (%[depth],%[p],4), %[g]\n\t"
      "cmpl %[entries], %[g]\n\t"
      "jae 4f\n\t"
      "movzbl (%[ramp],%[g]), %[g]\n"
      "2:\n\t"
      "shll $17, %[g]\n\t"
      "addl %[fade], %[g]\n\t"
      "movw (%[g],%[c],2), %w[c]\n\t"
      "movw %w[c], (%[f],%[p],2)\n"
      "3:\n\t"
      "incl %[p]\n\t"
      "jnz 1b\n\t"
      "jmp 6f\n"
      "4:\n\t"  // beyond the ramp: a positive s is far, the rest reads the ramp's last entry
      "cmpl $0x80000000, %[g]\n\t"
      "ja 5f\n\t"
      "movzbl %c[last](%[ramp]), %[g]\n\t"
      "jmp 2b\n"
      "5:\n\t"
      "movl %[far], %[g]\n\t"
      "jmp 2b\n"
      "6:"
      : [p] "+a"(p), [c] "+b"(colour), [g] "=&c"(g)
      : [f] "r"(gArena.FrameBuffer + kPixels), [radial] "S"(gArena.RadialTable + kPixels),
        [depth] "D"(gArena.ZBuffer + kPixels), [ramp] "d"(gArena.GlowRamp), [offset] "m"(offset), [fade] "m"(fade),
        [entries] "i"(kGlowRampEntries), [last] "i"(kGlowRampEntries - 1), [far] "i"(uint32_t{kFarLevel})
      : "cc", "memory");
}

void DepthGlowOpeningTable();

namespace {

// FadeTable's level rows for the loop below, which reads a row by its level
// from this table's fixed address.
const uint16_t* gFadeRowsI386[kFadeLevels];

void FillFadeRowsI386() {
  for (int level = 0; level < kFadeLevels; ++level) gFadeRowsI386[level] = gArena.FadeTable + (level << 16);
}

// One pixel of the loops below at C(f, p), its radial entry at RADIAL and
// its depth at R(depth, p), TEST (if any) before its glow value; NEXT, FADE,
// ROW and BEYOND are its labels (the pixel after it, the fade by level g, the
// fade by row g, the glow values past the ramp).
#define HORIZON_GLOW_PIXEL(C, RADIAL, R, TEST, FADE, ROW, NEXT, BEYOND) \
  "movw " C "(%[f],%[p],2), %w[c]\n\t"                              \
  "testw %w[c], %w[c]\n\t"                                         \
  "jz " NEXT "f\n\t"                                               \
  TEST                                                              \
  "movl %[offset], %[g]\n\t"                                       \
  "subl " RADIAL ", %[g]\n\t"                                      \
  "subl " R "(%[depth],%[p],4), %[g]\n\t"                          \
  "cmpl %[entries], %[g]\n\t"                                      \
  "jae " BEYOND "f\n\t"                                            \
  "movzbl (%[ramp],%[g]), %[g]\n"                                  \
  FADE ":\n\t"                                                     \
  "movl %c[rows](,%[g],4), %[g]\n"                                 \
  ROW ":\n\t"                                                      \
  "movw (%[g],%[c],2), %w[c]\n\t"                                  \
  "movw %w[c], " C "(%[f],%[p],2)\n"                                \
  NEXT ":\n\t"
// Beyond the ramp: a positive s is far (its row straight away), the rest
// reads the ramp's last entry.
#define HORIZON_GLOW_BEYOND(BEYOND, FADE, ROW, FAR) \
  BEYOND ":\n\t"                                   \
  "cmpl $0x80000000, %[g]\n\t"                     \
  "ja " FAR "f\n\t"                                \
  "movzbl %c[last](%[ramp]), %[g]\n\t"             \
  "jmp " FADE "b\n"                                 \
  FAR ":\n\t"                                      \
  "movl %c[rows]+4*%c[far], %[g]\n\t"              \
  "jmp " ROW "b\n"

// The loop above eight pixels a turn (the picture's pixel count is a
// multiple of eight), the level's row read from a table in place of the
// shift and add: 12.75 instructions a lit pixel.
void DepthGlowEightsI386() {
  FillFadeRowsI386();
  static_assert(kPixels % 8 == 0);
  int32_t p = -kPixels;
  uint32_t colour = 0, g;  // the colour's upper half stays zero: only its low half is written
  const uint32_t offset = static_cast<uint32_t>(engine3d::DepthOffset);
  asm volatile(
      "1:\n\t"
      HORIZON_GLOW_PIXEL("0", "0(%[radial],%[p],4)", "0", "", "40", "41", "42", "43")
      HORIZON_GLOW_PIXEL("2", "4(%[radial],%[p],4)", "4", "", "45", "46", "47", "48")
      HORIZON_GLOW_PIXEL("4", "8(%[radial],%[p],4)", "8", "", "50", "51", "52", "53")
      HORIZON_GLOW_PIXEL("6", "12(%[radial],%[p],4)", "12", "", "55", "56", "57", "58")
      HORIZON_GLOW_PIXEL("8", "16(%[radial],%[p],4)", "16", "", "60", "61", "62", "63")
      HORIZON_GLOW_PIXEL("10", "20(%[radial],%[p],4)", "20", "", "65", "66", "67", "68")
      HORIZON_GLOW_PIXEL("12", "24(%[radial],%[p],4)", "24", "", "70", "71", "72", "73")
      HORIZON_GLOW_PIXEL("14", "28(%[radial],%[p],4)", "28", "", "75", "76", "77", "78")
      "addl $8, %[p]\n\t"
      "jnz 1b\n\t"
      "jmp 0f\n"
      HORIZON_GLOW_BEYOND("43", "40", "41", "44")
      HORIZON_GLOW_BEYOND("48", "45", "46", "49")
      HORIZON_GLOW_BEYOND("53", "50", "51", "54")
      HORIZON_GLOW_BEYOND("58", "55", "56", "59")
      HORIZON_GLOW_BEYOND("63", "60", "61", "64")
      HORIZON_GLOW_BEYOND("68", "65", "66", "69")
      HORIZON_GLOW_BEYOND("73", "70", "71", "74")
      HORIZON_GLOW_BEYOND("78", "75", "76", "79")
      "0:"
      : [p] "+a"(p), [c] "+b"(colour), [g] "=&c"(g)
      : [f] "r"(gArena.FrameBuffer + kPixels), [radial] "S"(gArena.RadialTable + kPixels),
        [depth] "D"(gArena.ZBuffer + kPixels), [ramp] "d"(gArena.GlowRamp), [offset] "m"(offset),
        [rows] "i"(gFadeRowsI386), [entries] "i"(kGlowRampEntries), [last] "i"(kGlowRampEntries - 1),
        [far] "i"(uint32_t{kFarLevel})
      : "cc", "memory");
}

// The opening's loop the same way, four pixels a turn, with the pixels whose
// DissolveMap value is above the threshold put to black out of line. The
// eighth register it would need is the radial table's: read at its fixed
// distance from the ZBuffer in the work arena (the loop above where the
// arena is laid out otherwise).
void DepthGlowOpeningQuadsI386() {
  constexpr int32_t kRadialAfterDepth =
      static_cast<int32_t>(framework::BufferOffset(framework::Buffer::RadialTable) -
                           framework::BufferOffset(framework::Buffer::ZBuffer));
  if (reinterpret_cast<const uint8_t*>(gArena.RadialTable) - reinterpret_cast<const uint8_t*>(gArena.ZBuffer) !=
      kRadialAfterDepth) {
    DepthGlowOpeningTable();
    return;
  }
  FillFadeRowsI386();
  int32_t p = -kPixels;
  uint32_t colour = 0, g;
  const uint32_t offset = static_cast<uint32_t>(engine3d::DepthOffset);
  const uint8_t threshold = GlowOpenThreshold;
  // The pixel's DissolveMap byte at M(map, p); SHUT is the label of a pixel
  // the opening has not reached.
#define HORIZON_OPENING_TEST(M, SHUT)             \
  "movb " M "(%[map],%[p]), %b[g]\n\t"           \
  "cmpb %[threshold], %b[g]\n\t"                 \
  "ja " SHUT "f\n\t"
#define HORIZON_OPENING_SHUT(SHUT, C, NEXT) \
  SHUT ":\n\t"                            \
  "movw $0, " C "(%[f],%[p],2)\n\t"       \
  "jmp " NEXT "b\n"
  asm volatile(
      "1:\n\t"
      HORIZON_GLOW_PIXEL("0", "%c[radial]+0(%[depth],%[p],4)", "0", HORIZON_OPENING_TEST("0", "10"), "2", "22", "3",
                         "4")
      HORIZON_GLOW_PIXEL("2", "%c[radial]+4(%[depth],%[p],4)", "4", HORIZON_OPENING_TEST("1", "11"), "5", "25", "6",
                         "7")
      HORIZON_GLOW_PIXEL("4", "%c[radial]+8(%[depth],%[p],4)", "8", HORIZON_OPENING_TEST("2", "20"), "12", "32", "13",
                         "14")
      HORIZON_GLOW_PIXEL("6", "%c[radial]+12(%[depth],%[p],4)", "12", HORIZON_OPENING_TEST("3", "21"), "15", "35",
                         "16", "17")
      "addl $4, %[p]\n\t"
      "jnz 1b\n\t"
      "jmp 0f\n"
      HORIZON_GLOW_BEYOND("4", "2", "22", "8")
      HORIZON_GLOW_BEYOND("7", "5", "25", "9")
      HORIZON_GLOW_BEYOND("14", "12", "32", "18")
      HORIZON_GLOW_BEYOND("17", "15", "35", "19")
      HORIZON_OPENING_SHUT("10", "0", "3")
      HORIZON_OPENING_SHUT("11", "2", "6")
      HORIZON_OPENING_SHUT("20", "4", "13")
      HORIZON_OPENING_SHUT("21", "6", "16")
      "0:"
      : [p] "+a"(p), [c] "+b"(colour), [g] "=&q"(g)
      : [f] "r"(gArena.FrameBuffer + kPixels), [map] "r"(gArena.DissolveMap + kPixels),
        [depth] "r"(gArena.ZBuffer + kPixels), [ramp] "r"(gArena.GlowRamp), [offset] "m"(offset),
        [threshold] "m"(threshold), [radial] "i"(kRadialAfterDepth), [rows] "i"(gFadeRowsI386),
        [entries] "i"(kGlowRampEntries), [last] "i"(kGlowRampEntries - 1), [far] "i"(uint32_t{kFarLevel})
      : "cc", "memory");
#undef HORIZON_OPENING_TEST
#undef HORIZON_OPENING_SHUT
}
#undef HORIZON_GLOW_PIXEL
#undef HORIZON_GLOW_BEYOND

}  // namespace
#endif

void DepthGlowOpeningTable() {
  uint16_t* f = gArena.FrameBuffer;
  const int32_t* radial = gArena.RadialTable;
  const int32_t* depth = gArena.ZBuffer;
  const uint8_t* ramp = gArena.GlowRamp;
  const uint8_t* map = gArena.DissolveMap;
  const uint8_t threshold = GlowOpenThreshold;
  const FadeRows fade;
  const uint32_t offset = static_cast<uint32_t>(engine3d::DepthOffset);
  for (int32_t p = 0; p < kPixels; ++p) {
    const uint16_t c = f[p];
    if (c == 0) continue;
    if (map[p] > threshold) {
      f[p] = 0;
      continue;
    }
    const uint32_t g = offset - static_cast<uint32_t>(radial[p]) - static_cast<uint32_t>(depth[p]);
    f[p] = fade.row[RampLevel(g, ramp)][c];
  }
}

namespace {

#if HORIZON_FORMS_X86_64
// The ramp and the fade table as arithmetic on sixteen 16-bit lanes: both
// tables are built once and only read, so the level and the faded colour
// follow from the rules that built them. A pixel whose DissolveMap value is
// above `threshold` turns black (255 opens every pixel).
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Load(const void* p) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

// The glow value -s of eight pixels, 0 where s >= 0 (level 10 either way),
// held at 13500, where the ramp's last run begins.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i GlowValues(const int32_t* radial, const int32_t* depth,
                                                                     __m256i offset) {
  const __m256i s = _mm256_sub_epi32(_mm256_add_epi32(Load(radial), Load(depth)), offset);
  const __m256i zero = _mm256_setzero_si256();
  return _mm256_max_epi32(_mm256_sub_epi32(zero, _mm256_max_epi32(s, _mm256_set1_epi32(-13500))), zero);
}

template <bool kOpening>
HORIZON_TARGET_AVX2 void GlowAvx2(uint8_t threshold) {
  uint16_t* f = gArena.FrameBuffer;
  const int32_t* radial = gArena.RadialTable;
  const int32_t* depth = gArena.ZBuffer;
  const uint8_t* map = gArena.DissolveMap;
  const __m256i offset = _mm256_set1_epi32(engine3d::DepthOffset);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i shut = _mm256_set1_epi16(static_cast<int16_t>(threshold));
  for (int32_t p = 0; p < kPixels; p += 16) {
    // packs works within 128-bit halves: put the quarters back in order.
    const __m256i g = _mm256_permute4x64_epi64(
        _mm256_packs_epi32(GlowValues(radial + p, depth + p, offset), GlowValues(radial + p + 8, depth + p + 8, offset)),
        0xD8);
    // 7500 .. 10699: level 10 down to 1, 320 values each; (x >> 6) / 5 as
    // (x >> 6) * 205 >> 10, exact below 1024.
    const __m256i dark = _mm256_srli_epi16(
        _mm256_mullo_epi16(_mm256_srli_epi16(_mm256_subs_epu16(g, _mm256_set1_epi16(7500)), 6), _mm256_set1_epi16(205)), 10);
    // 10700 .. 13499: level 17 up to 30, 200 values each; (x >> 3) / 25 as
    // (x >> 3) * 41 >> 10, exact below 350; 13500 gives 14, level 31.
    const __m256i bright = _mm256_srli_epi16(
        _mm256_mullo_epi16(_mm256_srli_epi16(_mm256_subs_epu16(g, _mm256_set1_epi16(10700)), 3), _mm256_set1_epi16(41)), 10);
    // Levels 0 .. 16 darken every field by the level (green by twice it);
    // 17 .. 31 raise red alone by level - 17.
    const __m256i lit = _mm256_cmpgt_epi16(g, _mm256_set1_epi16(10699));
    const __m256i down = _mm256_andnot_si256(lit, _mm256_sub_epi16(_mm256_set1_epi16(10), dark));
    const __m256i up = _mm256_and_si256(lit, bright);
    const __m256i c = Load(f + p);
    const __m256i red = _mm256_min_epi16(_mm256_adds_epu16(_mm256_subs_epu16(_mm256_srli_epi16(c, 11), down), up),
                                         _mm256_set1_epi16(31));
    const __m256i green = _mm256_subs_epu16(_mm256_and_si256(_mm256_srli_epi16(c, 5), _mm256_set1_epi16(63)),
                                            _mm256_add_epi16(down, down));
    const __m256i blue = _mm256_subs_epu16(_mm256_and_si256(c, _mm256_set1_epi16(31)), down);
    __m256i faded = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(red, 11), _mm256_slli_epi16(green, 5)), blue);
    __m256i black = _mm256_cmpeq_epi16(c, zero);
    if (kOpening) {
      const __m256i m = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(map + p)));
      black = _mm256_or_si256(black, _mm256_cmpgt_epi16(m, shut));
    }
    faded = _mm256_andnot_si256(black, faded);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(f + p), faded);
  }
}

// The same rules on 32 lanes where the CPU has AVX-512 (BW for the 16-bit
// lanes): the comparisons give masks, which pick the darkening or the
// brightening and blacken, in place of the blends.
// (The all-lanes masked forms of max and permute: GCC 12's plain ones read
// an undefined vector and warn.)
HORIZON_TARGET_WIDE_INLINE __m512i GlowValuesWide(const int32_t* radial, const int32_t* depth, __m512i offset) {
  const __m512i s = _mm512_sub_epi32(_mm512_add_epi32(_mm512_loadu_si512(radial), _mm512_loadu_si512(depth)), offset);
  const __m512i zero = _mm512_setzero_si512();
  const __m512i held = _mm512_maskz_max_epi32(0xffff, s, _mm512_set1_epi32(-13500));
  return _mm512_maskz_max_epi32(0xffff, _mm512_sub_epi32(zero, held), zero);
}

template <bool kOpening>
HORIZON_TARGET_WIDE void GlowWide(uint8_t threshold) {
  uint16_t* f = gArena.FrameBuffer;
  const int32_t* radial = gArena.RadialTable;
  const int32_t* depth = gArena.ZBuffer;
  const uint8_t* map = gArena.DissolveMap;
  const __m512i offset = _mm512_set1_epi32(engine3d::DepthOffset);
  const __m512i shut = _mm512_set1_epi16(static_cast<int16_t>(threshold));
  // packs works within 128-bit quarters: this puts its quadwords back in order.
  const __m512i order = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
  static_assert(kPixels % 32 == 0);
  for (int32_t p = 0; p < kPixels; p += 32) {
    const __m512i g = _mm512_maskz_permutexvar_epi64(0xff, 
        order, _mm512_packs_epi32(GlowValuesWide(radial + p, depth + p, offset),
                                  GlowValuesWide(radial + p + 16, depth + p + 16, offset)));
    const __m512i dark = _mm512_srli_epi16(
        _mm512_mullo_epi16(_mm512_srli_epi16(_mm512_subs_epu16(g, _mm512_set1_epi16(7500)), 6), _mm512_set1_epi16(205)),
        10);
    const __m512i bright = _mm512_srli_epi16(
        _mm512_mullo_epi16(_mm512_srli_epi16(_mm512_subs_epu16(g, _mm512_set1_epi16(10700)), 3), _mm512_set1_epi16(41)),
        10);
    const __mmask32 lit = _mm512_cmpgt_epi16_mask(g, _mm512_set1_epi16(10699));
    const __m512i down = _mm512_maskz_sub_epi16(static_cast<__mmask32>(~lit), _mm512_set1_epi16(10), dark);
    const __m512i up = _mm512_maskz_mov_epi16(lit, bright);
    const __m512i c = _mm512_loadu_si512(f + p);
    const __m512i red = _mm512_min_epi16(_mm512_adds_epu16(_mm512_subs_epu16(_mm512_srli_epi16(c, 11), down), up),
                                         _mm512_set1_epi16(31));
    const __m512i green = _mm512_subs_epu16(_mm512_and_si512(_mm512_srli_epi16(c, 5), _mm512_set1_epi16(63)),
                                            _mm512_add_epi16(down, down));
    const __m512i blue = _mm512_subs_epu16(_mm512_and_si512(c, _mm512_set1_epi16(31)), down);
    const __m512i faded =
        _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(red, 11), _mm512_slli_epi16(green, 5)), blue);
    __mmask32 keep = _mm512_test_epi16_mask(c, c);
    if (kOpening) {
      const __m512i m = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(map + p)));
      keep &= static_cast<__mmask32>(~_mm512_cmpgt_epi16_mask(m, shut));
    }
    _mm512_storeu_si512(f + p, _mm512_maskz_mov_epi16(keep, faded));
  }
}

void DepthGlowAvx2() { GlowAvx2<false>(255); }
void DepthGlowOpeningAvx2() { GlowAvx2<true>(GlowOpenThreshold); }
void DepthGlowWide() { GlowWide<false>(255); }
void DepthGlowOpeningWide() { GlowWide<true>(GlowOpenThreshold); }
#endif

// Where the CPU has AVX-512 or AVX2 the lanes win; elsewhere (the i486, the
// browser) a table read per pixel costs less than the arithmetic.
constexpr framework::Form<GlowPass> kDepthGlowForms[] = {
    {"reference", framework::Tier::Reference, DepthGlowReference},
#if HORIZON_FORMS_I386
    {"table, i486 assembly, eight pixels a turn", framework::Tier::I386, DepthGlowEightsI386},
    {"table, i486 assembly", framework::Tier::I386, DepthGlowTableI386},
#endif
    {"table", framework::Tier::Portable, DepthGlowTable},
#if HORIZON_FORMS_X86_64
    {"AVX2", framework::Tier::Avx2, DepthGlowAvx2},
    {"AVX-512", framework::Tier::Wide, DepthGlowWide},
#endif
};

constexpr framework::Form<GlowPass> kDepthGlowOpeningForms[] = {
    {"reference", framework::Tier::Reference, DepthGlowOpeningReference},
#if HORIZON_FORMS_I386
    {"table, i486 assembly, four pixels a turn", framework::Tier::I386, DepthGlowOpeningQuadsI386},
#endif
    {"table", framework::Tier::Portable, DepthGlowOpeningTable},
#if HORIZON_FORMS_X86_64
    {"AVX2", framework::Tier::Avx2, DepthGlowOpeningAvx2},
    {"AVX-512", framework::Tier::Wide, DepthGlowOpeningWide},
#endif
};

constexpr framework::Form<GlowPass> kBuildFadeTableForms[] = {
    {"reference", framework::Tier::Reference, BuildFadeTableReference},
    {"runs of blue", framework::Tier::Portable, BuildFadeTableRuns},
};

}  // namespace

framework::Forms<GlowPass> DepthGlowForms() { return framework::FormsOf(kDepthGlowForms); }
framework::Forms<GlowPass> DepthGlowOpeningForms() { return framework::FormsOf(kDepthGlowOpeningForms); }
framework::Forms<GlowPass> BuildFadeTableForms() { return framework::FormsOf(kBuildFadeTableForms); }

void BuildFadeTable() {
  framework::ChosenOf<kBuildFadeTableForms>()();
}

void DepthGlow() {
  framework::ChosenOf<kDepthGlowForms>()();
}

void DepthGlowOpening() {
  framework::ChosenOf<kDepthGlowOpeningForms>()();
}

}  // namespace parts
