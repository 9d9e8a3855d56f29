#include "precalc/layers.h"

#include <algorithm>
#include <cstring>

#include "framework/forms.h"
#include "framework/work_arena.h"
#include "framework/lanes512.h"
#include "precalc/layer_sums.h"
#include "precalc/pixel.h"
#include "precalc/polar_maps.h"
#include "precalc/spread_sums.h"

namespace precalc {
namespace {

constexpr int kWidth = 320;          // screen columns of a layer
constexpr int kHeight = 200;         // screen rows of a layer
constexpr int kMapWidth = 640;       // entries per map row
constexpr int kDiscMapLead = 2048;   // AddDiscLayer reads LargeDiscMap from this entry on
constexpr int kPictureBytes = kWidth * kHeight * 2;
constexpr int kInsetRows = 100;
constexpr int kInsetColumns = 160;
constexpr int32_t kScratchBytes = static_cast<int32_t>(
    framework::kBufferBytes[static_cast<int>(framework::Buffer::ScratchPicture)]);

// Map entry of window position (0, 0) for a window origin.
const uint16_t* Window(const uint16_t* map, View at) { return map + kMapWidth * at.y + 2 * at.x; }
const uint16_t* Window(const uint16_t* map) { return Window(map, CurrentView()); }

uint16_t PhaseWord() { return static_cast<uint16_t>(PhaseV << 8 | PhaseU); }

// Stores a pixel at a byte offset of ScratchPicture; a position outside the
// buffer is dropped rather than written into the next one.
void StoreScratch(uint8_t* scratch, int32_t byteOffset, uint16_t value) {
  if (byteOffset < 0 || byteOffset > kScratchBytes - 2) return;
  std::memcpy(scratch + byteOffset, &value, sizeof value);
}

// The inset's pixel (i, j): the picture's pixel at (2j, 2i) negated, or the
// negated white frame (0x0001) on the border.
uint16_t InsetPixel(const uint16_t* picture, int i, int j) {
  const bool frame = i == 0 || i == kInsetRows - 1 || j == 0 || j == kInsetColumns - 1;
  const uint16_t v = frame ? 0xFFFF : picture[(2 * i) * kWidth + 2 * j];
  return static_cast<uint16_t>(0u - v);
}

}  // namespace

namespace reference {

void WarpedLayer(const uint16_t* map, const uint16_t* texture, bool mix) {
  uint16_t* fb = framework::gArena.FrameBuffer;
  for (int r = 0; r < kHeight; ++r) {
    for (int c = 0; c < kWidth; ++c) {
      const uint16_t m = map[kMapWidth * r + c];
      const uint8_t u0 = static_cast<uint8_t>(m & 0xFF);
      uint8_t v = static_cast<uint8_t>(m >> 8);
      const uint8_t q = static_cast<uint8_t>(kWidth - c);  // column counted from the right edge
      v = static_cast<uint8_t>(v + Sine63[static_cast<uint8_t>(q + PhaseU)]);
      const uint8_t u = static_cast<uint8_t>(u0 + Sine63[static_cast<uint8_t>(u0 + PhaseV)]);
      const uint16_t t = texture[v << 8 | u];
      uint16_t& p = fb[kWidth * r + c];
      p = mix ? AverageMix(t, p) : t;
    }
  }
}

void ScrolledLayer(const uint16_t* map, const uint16_t* texture) {
  uint16_t* fb = framework::gArena.FrameBuffer;
  const uint16_t phase = PhaseWord();
  for (int r = 0; r < kHeight; ++r) {
    for (int c = 0; c < kWidth; ++c) {
      const uint16_t k = static_cast<uint16_t>(map[kMapWidth * r + c] + phase);
      uint16_t& p = fb[kWidth * r + c];
      p = AddSaturate(texture[k], p);
    }
  }
}

void DrawLayers(const LayerStack& s) {
  if (s.drawnMap) WarpedLayer(s.drawnMap, s.drawnTexture, false);
  if (s.drawnMap && s.halved) WarpedLayer(s.drawnMap, s.drawnTexture, true);
  if (s.addedMap) ScrolledLayer(s.addedMap, s.addedTexture);
  if (s.mixedMap) WarpedLayer(s.mixedMap, s.mixedTexture, true);
}

void DrawInset() {
  uint16_t* fb = framework::gArena.FrameBuffer;
  uint16_t* scratch = framework::gArena.ScratchPicture;
  uint8_t* scratchBytes = reinterpret_cast<uint8_t*>(scratch);
  std::memcpy(scratch, fb, kPictureBytes);
  for (int i = 0; i < kInsetRows; ++i)
    for (int j = 0; j < kInsetColumns; ++j)
      StoreScratch(scratchBytes, InsetOffset + 640 * i + 2 * j, InsetPixel(fb, i, j));
  std::memcpy(fb, scratch, kPictureBytes);
}

}  // namespace reference

namespace fast {

namespace {

// What a stack of layers is drawn over: the picture as it stands, a warped
// layer, or a warped layer mixed with itself (each field's lowest bit cleared).
enum class StackBase { Picture, Warped, WarpedHalved };

// The warps of a pass, which depend on the phases alone, as tables: the row
// warp depends on the column only, the column warp on u only.
struct WarpTables {
  uint16_t row[kWidth];   // Sine63 term of v, placed in the high byte
  // Warped u minus u, modulo 2^32: added to an entry whose low byte is u it
  // gives the warped u in the low byte and leaves the high byte alone.
  uint32_t column[256];
  WarpTables() {
    for (int c = 0; c < kWidth; ++c) {
      const uint8_t q = static_cast<uint8_t>(kWidth - c);
      row[c] = static_cast<uint16_t>(static_cast<uint8_t>(Sine63[static_cast<uint8_t>(q + PhaseU)]) << 8);
    }
    for (uint32_t u = 0; u < 256; ++u)
      column[u] = static_cast<uint8_t>(u + static_cast<uint32_t>(Sine63[static_cast<uint8_t>(u + PhaseV)])) - u;
  }
  // The texel of a warped layer for map entry m at column c. The 16-bit sum
  // carries nothing into u and drops v's carry: the high byte is the warped
  // v, added modulo 256.
  uint32_t Texel(const uint16_t* texture, uint16_t m, int c) const {
    const uint32_t e = static_cast<uint16_t>(m + row[c]);
    return texture[e + column[e & 0xFFu]];
  }
};

// The texel of a scrolled layer for map entry m.
inline uint32_t ScrolledTexel(const uint16_t* texture, uint16_t m, uint16_t phase) {
  return texture[static_cast<uint16_t>(m + phase)];
}

// Seven registers and no vector unit (the DOS build): the layers of the
// stack are worked out pixel pair by pixel pair in one loop, two pixels to a
// 32-bit word, each map read once per pixel and the picture written once.
// Two texels as a pair, the second in the high half. The first is stored
// into the low half (the i386 is little-endian): a 16-bit load in place of a
// zero-extending load, a copy and an OR.
inline uint32_t TexelPair(uint32_t first, uint32_t second) {
  uint32_t pair = second << 16;
  const uint16_t low = static_cast<uint16_t>(first);
  std::memcpy(&pair, &low, sizeof low);
  return pair;
}

template <StackBase kBase, bool kAdd, bool kMix>
void DrawStackPairs(const LayerStack& s) {
  // Locals, not the struct's fields: the picture's stores could alias those.
  const uint16_t* const drawnTexture = s.drawnTexture;
  const uint16_t* const addedTexture = s.addedTexture;
  const uint16_t* const mixedTexture = s.mixedTexture;
  const uint16_t* drawn = s.drawnMap;
  const uint16_t* added = s.addedMap;
  const uint16_t* mixed = s.mixedMap;
  uint16_t* p = framework::gArena.FrameBuffer;
  const WarpTables warp;
  const uint16_t phase = PhaseWord();
  for (int r = 0; r < kHeight; ++r) {
    for (int c = 0; c < kWidth; c += 2) {
      uint32_t pair;
      if constexpr (kBase == StackBase::Picture) {
        std::memcpy(&pair, p + c, sizeof pair);
      } else {
        pair = TexelPair(warp.Texel(drawnTexture, drawn[c], c), warp.Texel(drawnTexture, drawn[c + 1], c + 1));
        if constexpr (kBase == StackBase::WarpedHalved) pair &= 0xF7DEF7DEu;
      }
      if constexpr (kAdd) {
        // Both entries in one read; the high one's sum drops its carry out
        // of the word, the low one's is cut to 16 bits.
        uint32_t entries;
        std::memcpy(&entries, added + c, sizeof entries);
        pair = AddSaturatePair(pair, TexelPair(addedTexture[(entries + phase) & 0xFFFFu],
                                               addedTexture[(entries + (uint32_t{phase} << 16)) >> 16]));
      }
      if constexpr (kMix)
        pair = AverageMixPair(pair, TexelPair(warp.Texel(mixedTexture, mixed[c], c),
                                              warp.Texel(mixedTexture, mixed[c + 1], c + 1)));
      std::memcpy(p + c, &pair, sizeof pair);
    }
    drawn += kMapWidth;
    added += kMapWidth;
    mixed += kMapWidth;
    p += kWidth;
  }
}

#if HORIZON_FORMS_I386
// A scrolled layer added over the picture (the flower's marble, the title's
// and others' added tunnels), four pixel pairs a pass, written out for the
// i486: the compiler's pairs above take 43 instructions a pair, these 25.
// Seven registers: the picture's pointer, the map row less the picture row
// (the map's rows are twice as long: 640 bytes more each row), the texture,
// and four for the texels and the saturating add, which reads the picture's
// pairs where they lie. The phase word, the row's end and the picture's lie
// in memory.
void AddScrolledPairsI386(const LayerStack& s) {
  uint8_t* p = reinterpret_cast<uint8_t*>(framework::gArena.FrameBuffer);
  const uint8_t* const end = p + kPictureBytes;
  const uint8_t* rowEnd = p + 2 * kWidth;
  intptr_t mapLessPicture = reinterpret_cast<const uint8_t*>(s.addedMap) - p;
  const uint32_t phase = PhaseWord();
  uint32_t a, b, x, y;
  // One pair at p + k: a = its two texels, x = their saturated sum with the
  // picture's two pixels.
#define HORIZON_SCROLLED_PAIR(k)                            \
  "movl %[phase], %[a]\n\t"                                \
  "addw " #k "+2(%[map],%[p]), %w[a]\n\t"                  \
  "movzwl (%[tex],%[a],2), %[a]\n\t"                       \
  "shll $16, %[a]\n\t"                                     \
  "movl %[phase], %[x]\n\t"                                \
  "addw " #k "(%[map],%[p]), %w[x]\n\t"                    \
  "movw (%[tex],%[x],2), %w[a]\n\t"                        \
  HORIZON_ADD_SATURATE_PAIR_FROM_MEMORY_I386(#k "(%[p])")   \
  "movl %[x], " #k "(%[p])\n\t"
  asm volatile(
      "1:\n\t"
      HORIZON_SCROLLED_PAIR(0)
      HORIZON_SCROLLED_PAIR(4)
      HORIZON_SCROLLED_PAIR(8)
      HORIZON_SCROLLED_PAIR(12)
      HORIZON_PICTURE_PASS_END_I386(16, "")
      : [p] "+r"(p), [map] "+r"(mapLessPicture), [rowEnd] "+m"(rowEnd), [a] "=&r"(a), [b] "=&r"(b),
        [x] "=&r"(x), [y] "=&r"(y)
      : [tex] "r"(s.addedTexture), [phase] "m"(phase), [end] "m"(end)
      : "cc", "memory");
#undef HORIZON_SCROLLED_PAIR
}

// The warps of a halved pass at fixed addresses: the row warp by the
// column's byte offset, the column warp as a byte table of warped u.
struct HalvedWarp {
  uint16_t row[kWidth];
  uint8_t u[256];
};
HalvedWarp gHalvedWarp;

// A warped layer mixed with itself (the word tunnel), two pixel pairs a
// pass: 13 instructions a pair against the compiler's 22, 12 from the
// texture halved beforehand (the layer tables'). A texel is the map entry,
// the row warp added to its high byte, its low byte replaced by the warped
// u from the byte table (u moved into bl, ebx zero above it: two cycles on
// a 486, where xlat takes four and DOSBox over two), and the texture read.
// Seven registers: eax for the index, ebx for u, the column byte offset
// counting up to zero, the ends of the map row and the picture row, the
// texture, and the pair.
void DrawHalvedWarpedPairsI386(const LayerStack& s) {
  const WarpTables warp;
  std::memcpy(gHalvedWarp.row, warp.row, sizeof gHalvedWarp.row);
  for (uint32_t u = 0; u < 256; ++u) gHalvedWarp.u[u] = static_cast<uint8_t>(u + warp.column[u]);
  const uint16_t* const halved = HalvedTexels(s.drawnTexture);
  uint8_t* fbEnd = reinterpret_cast<uint8_t*>(framework::gArena.FrameBuffer) + 2 * kWidth;
  const uint8_t* mapEnd = reinterpret_cast<const uint8_t*>(s.drawnMap) + 2 * kWidth;
  // The pair of the entries at byte offsets k and k + 2 before the ends,
  // ANDed with mask (an asm line or none).
#define HORIZON_HALVED_TEXEL(k, load, pair)                   \
  "movzwl " k "(%[map],%[i]), %%eax\n\t"                     \
  "addw %c[row]+%c[rowBytes]+" k "(%[i]), %%ax\n\t"          \
  "movb %%al, %%bl\n\t"                                      \
  "movb %c[u](%%ebx), %%al\n\t"                              \
  load " (%[tex],%%eax,2), " pair "\n\t"
#define HORIZON_HALVED_PAIR(k, mask)                          \
  HORIZON_HALVED_TEXEL(#k "+2", "movzwl", "%[pair]")          \
  "shll $16, %[pair]\n\t"                                   \
  HORIZON_HALVED_TEXEL(#k, "movw", "%w[pair]")                \
  mask                                                        \
  "movl %[pair], " #k "(%[fb],%[i])\n\t"
// One pixel at byte offset k alone (an even column whose odd neighbour is
// covered), ANDed with mask.
#define HORIZON_HALVED_ONE(k, mask)                           \
  HORIZON_HALVED_TEXEL(#k, "movw", "%w[pair]")                \
  mask                                                        \
  "movw %w[pair], " #k "(%[fb],%[i])\n\t"
#define HORIZON_HALVED_LOOP(body, tail)                                                         \
  asm volatile("1:\n\t" body "addl $8, %[i]\n\t" tail                                          \
               : [i] "+r"(i), [x] "=&a"(x), [b] "+b"(b), [pair] "=&r"(pair)                    \
               : [map] "r"(mapEnd), [fb] "r"(fbEnd), [tex] "r"(texture), [u] "i"(gHalvedWarp.u), \
                 [row] "i"(gHalvedWarp.row), [rowBytes] "i"(2 * kWidth), [stop] "m"(stop)        \
               : "cc", "memory")
  // Columns from, up to the row's end (tail kToEnd) or to the byte offset
  // stop (kStop), every pixel or (kind EVEN) the even columns.
#define HORIZON_HALVED_PAIRS(mask) HORIZON_HALVED_PAIR(0, mask) HORIZON_HALVED_PAIR(4, mask)
#define HORIZON_HALVED_EVEN(mask) HORIZON_HALVED_ONE(0, mask) HORIZON_HALVED_ONE(4, mask)
#define HORIZON_HALVED_RUN(from, kind, tail, mask)                              \
  do {                                                                         \
    int32_t i = 2 * (from) - 2 * kWidth;                                       \
    uint32_t x, b = 0, pair;                                                   \
    if (halved) HORIZON_HALVED_LOOP(HORIZON_HALVED_##kind(""), tail);          \
    else HORIZON_HALVED_LOOP(HORIZON_HALVED_##kind(mask), tail);               \
  } while (false)
#define kToEnd "jnz 1b"
#define kStop "cmpl %[stop], %[i]\n\tjne 1b"
#define kMask "andl $0xF7DEF7DE, %[pair]\n\t"
#define kMaskOne "andw $0xF7DE, %w[pair]\n\t"
  const uint16_t* const texture = halved ? halved : s.drawnTexture;
  // The covered columns, in whole passes of four pixels.
  const int32_t left = (std::max(s.coveredLeft, 0) + 3) & ~3, right = std::min(s.coveredRight, kWidth) & ~3;
  for (int r = 0; r < kHeight; ++r) {
    if (r >= s.coveredTop && r < s.coveredBottom && left < right) {
      int32_t stop = 2 * left - 2 * kWidth;
      if (left > 0) HORIZON_HALVED_RUN(0, PAIRS, kStop, kMask);
      stop = 2 * right - 2 * kWidth;
      if (r % 2 == 0) HORIZON_HALVED_RUN(left, EVEN, kStop, kMaskOne);
      if (right < kWidth) HORIZON_HALVED_RUN(right, PAIRS, kToEnd, kMask);
    } else {
      const int32_t stop = 0;
      HORIZON_HALVED_RUN(0, PAIRS, kToEnd, kMask);
    }
    fbEnd += 2 * kWidth;
    mapEnd += 2 * kMapWidth;
  }
#undef kMaskOne
#undef kMask
#undef kStop
#undef kToEnd
#undef HORIZON_HALVED_RUN
#undef HORIZON_HALVED_EVEN
#undef HORIZON_HALVED_PAIRS
#undef HORIZON_HALVED_LOOP
#undef HORIZON_HALVED_ONE
#undef HORIZON_HALVED_PAIR
#undef HORIZON_HALVED_TEXEL
}

// The warps of a pass for the loops in assembly, at fixed addresses: the
// row warp indexed by the column's byte offset; the column warp's table holds
// texel addresses (the texture's, moved by the warp), so that a warped texel
// is one read from it and one from the texture.
struct WarpAddresses {
  uint16_t row[kWidth];
  uint32_t column[256];
};
WarpAddresses gWarpAddresses;

// The tables of this pass's warps, the column's for texture t.
void FillWarpAddresses(const uint16_t* t) {
  const WarpTables warp;
  WarpAddresses& w = gWarpAddresses;
  std::memcpy(w.row, warp.row, sizeof w.row);
  const uint32_t texture = reinterpret_cast<uintptr_t>(t);
  for (int u = 0; u < 256; ++u) w.column[u] = texture + 2 * warp.column[u];
}

constexpr int32_t kRowBytes = 2 * kWidth;

// The warped texels of map entries i and i + 2 bytes before the end of the
// map row (asm operand map) as a pair into the operand pair; x and y spoiled.
#define HORIZON_WARPED_PAIR_I386(map, pair)                  \
  "movzwl 2(%[" map "],%[i]), %[x]\n\t"                     \
  "addw %c[row]+%c[rowBytes]+2(%[i]), %w[x]\n\t"            \
  "movzbl %b[x], %[y]\n\t"                                  \
  "movl %c[col](,%[y],4), %[y]\n\t"                         \
  "movzwl (%[y],%[x],2), %[" pair "]\n\t"                   \
  "shll $16, %[" pair "]\n\t"                               \
  "movzwl (%[" map "],%[i]), %[x]\n\t"                      \
  "addw %c[row]+%c[rowBytes](%[i]), %w[x]\n\t"              \
  "movzbl %b[x], %[y]\n\t"                                  \
  "movl %c[col](,%[y],4), %[y]\n\t"                         \
  "movw (%[y],%[x],2), %w[" pair "]\n\t"

// A warped layer with a scrolled one added (the twin and stacked tunnels),
// a pixel pair a pass: 45 instructions a pair against the compiler's 62.
// Seven registers: the column byte offset counting up to zero, the ends of
// the two map rows, and four for the texels and the add. The added texture,
// the phase word and the picture row's end lie in memory.
void DrawWarpedAddedPairsI386(const LayerStack& s) {
  FillWarpAddresses(s.drawnTexture);
  const uint8_t* const addedTexture = reinterpret_cast<const uint8_t*>(s.addedTexture);
  const uint32_t phase = PhaseWord();
  uint8_t* fbEnd = reinterpret_cast<uint8_t*>(framework::gArena.FrameBuffer) + kRowBytes;
  const uint8_t* drawnEnd = reinterpret_cast<const uint8_t*>(s.drawnMap) + kRowBytes;
  const uint8_t* addedEnd = reinterpret_cast<const uint8_t*>(s.addedMap) + kRowBytes;
  for (int r = 0; r < kHeight; ++r) {
    int32_t i = -kRowBytes;
    uint32_t a, b, x, y;
    asm volatile(
        "1:\n\t"
        HORIZON_WARPED_PAIR_I386("drawn", "b")
        "movl %[phase], %[a]\n\t"
        "addw 2(%[added],%[i]), %w[a]\n\t"
        "movl %[tex], %[y]\n\t"
        "movzwl (%[y],%[a],2), %[a]\n\t"
        "shll $16, %[a]\n\t"
        "movl %[phase], %[x]\n\t"
        "addw (%[added],%[i]), %w[x]\n\t"
        "movw (%[y],%[x],2), %w[a]\n\t"   // a: the added pair
        HORIZON_ADD_SATURATE_PAIR_I386
        "movl %[fbEnd], %[y]\n\t"
        "movl %[x], (%[y],%[i])\n\t"
        "addl $4, %[i]\n\t"
        "jnz 1b"
        : [i] "+r"(i), [a] "=&r"(a), [b] "=&r"(b), [x] "=&q"(x), [y] "=&r"(y)
        : [drawn] "r"(drawnEnd), [added] "r"(addedEnd), [tex] "m"(addedTexture), [phase] "m"(phase),
          [fbEnd] "m"(fbEnd), [row] "i"(gWarpAddresses.row), [col] "i"(gWarpAddresses.column),
          [rowBytes] "i"(kRowBytes)
        : "cc", "memory");
    fbEnd += kRowBytes;
    drawnEnd += 2 * kRowBytes;
    addedEnd += 2 * kRowBytes;
  }
}

// A warped layer mixed into the picture (the stacked tunnel's third), a
// pixel pair a pass: 20 instructions against the compiler's 29. The picture
// row's end in a register of its own.
void MixWarpedPairsI386(const LayerStack& s) {
  FillWarpAddresses(s.mixedTexture);
  uint8_t* fbEnd = reinterpret_cast<uint8_t*>(framework::gArena.FrameBuffer) + kRowBytes;
  const uint8_t* mixedEnd = reinterpret_cast<const uint8_t*>(s.mixedMap) + kRowBytes;
  for (int r = 0; r < kHeight; ++r) {
    int32_t i = -kRowBytes;
    uint32_t a, b, x, y;
    asm volatile(
        "1:\n\t"
        HORIZON_WARPED_PAIR_I386("mixed", "a")
        "movl (%[fb],%[i]), %[b]\n\t"
        "andl $0xF7DEF7DE, %[a]\n\t"
        "shrl $1, %[a]\n\t"
        "andl $0xF7DEF7DE, %[b]\n\t"
        "shrl $1, %[b]\n\t"
        "addl %[b], %[a]\n\t"
        "movl %[a], (%[fb],%[i])\n\t"
        "addl $4, %[i]\n\t"
        "jnz 1b"
        : [i] "+r"(i), [a] "=&r"(a), [b] "=&r"(b), [x] "=&q"(x), [y] "=&r"(y)
        : [mixed] "r"(mixedEnd), [fb] "r"(fbEnd), [row] "i"(gWarpAddresses.row), [col] "i"(gWarpAddresses.column),
          [rowBytes] "i"(kRowBytes)
        : "cc", "memory");
    fbEnd += kRowBytes;
    mixedEnd += 2 * kRowBytes;
  }
}
#undef HORIZON_WARPED_PAIR_I386


// The copies UseLayerCopies made, with the textures they were made from:
// the teal marble spread for stacks without a mixed layer and the marble for
// stacks with one, the nebula spread twice over (an entry plus the phase word
// needs no wrap), the mix texture halved. In the memory of the clamp tables
// (of every sum of two spread texels, precalc/spread_sums.h, and of their
// halves: AverageMix's share) each drawn texel holds half the address of its
// clamp table besides, so that the sum doubled is the clamped pixel's
// address; in less memory the texels are spread so that two small tables
// pack the sum (packed).
struct LayerCopies {
  const uint16_t* sumDrawnFrom = nullptr;
  const uint32_t* sumDrawn = nullptr;
  const uint16_t* mixDrawnFrom = nullptr;
  const uint32_t* mixDrawn = nullptr;
  const uint16_t* addedFrom = nullptr;
  const uint32_t* added = nullptr;
  const uint16_t* halvedFrom = nullptr;
  const uint16_t* halved = nullptr;
  bool packed = false;
};
LayerCopies gCopies;

// The packed copies' texel: blue in bits 0-4, red in 6-10, green in 16-21,
// each with a zero bit above it. The sum of two holds the blue and red sums
// in its low 16 bits, the green sum in its high ones.
constexpr uint32_t PackedSpread(uint16_t t) {
  return (t & 0x1Fu) | static_cast<uint32_t>(t >> 11) << 6 | static_cast<uint32_t>((t >> 5) & 0x3Fu) << 16;
}

// The packed copies' sum clamped and packed back, the red and blue sums (the
// low 16 bits) to their fields, the green sum (the high ones) to its; and the
// same halved.
struct PackTables {
  uint16_t redBlue[4096];
  uint16_t green[128];
  uint16_t halvedRedBlue[4096];
  uint16_t halvedGreen[128];
  void Fill() {
    for (uint32_t i = 0; i < 4096; ++i) {
      const uint32_t b = i & 63u, r = i >> 6;
      const uint32_t pixel = (r < 31 ? r : 31) << 11 | (b < 31 ? b : 31);
      redBlue[i] = static_cast<uint16_t>(pixel);
      halvedRedBlue[i] = static_cast<uint16_t>((pixel & 0xF7DEu) >> 1);
    }
    for (uint32_t g = 0; g < 128; ++g) {
      green[g] = static_cast<uint16_t>((g < 63 ? g : 63) << 5);
      halvedGreen[g] = static_cast<uint16_t>((green[g] & 0xF7DEu) >> 1);
    }
  }
};
PackTables gPack;

// The warps of a pass over the copies: the drawn layer's column warp as
// addresses in its spread copy, the mixed layer's in its halved copy.
struct CopyWarps {
  uint16_t row[kWidth];
  uint32_t drawn[256];
  uint32_t mixed[256];
};
CopyWarps gCopyWarps;

// One pixel at byte offset k of a pass's four (0, 2, 4 or 6), i bytes
// before the end of the picture row: the warped texel's copy (drawn map) plus
// the scrolled one's (added map; the address of the added copy's entry of the
// phase word in memory), clamped into a by the step clamp.
#define HORIZON_COPIES_SUM_I386(k, clamp)                     \
  "movzwl " k "(%[drawn],%[i]), %[s]\n\t"                   \
  "addw %c[row]+%c[rowBytes]+" k "(%[i]), %w[s]\n\t"        \
  "movzbl %b[s], %[y]\n\t"                                  \
  "movl %c[col](,%[y],4), %[y]\n\t"                         \
  "movl (%[y],%[s],4), %[s]\n\t"                            \
  "movzwl " k "(%[added],%[i]), %[a]\n\t"                   \
  "movl %[tex], %[y]\n\t"                                   \
  "addl (%[y],%[a],4), %[s]\n\t"                            \
  clamp
// The sum doubled is the clamped pixel's address.
#define HORIZON_COPIES_CLAMP_I386 "movzwl (,%[s],2), %[a]\n\t"
// The packed sum's two halves through the tables (full or halved).
#define HORIZON_COPIES_PACK_I386                              \
  "movzwl %w[s], %[a]\n\t"                                  \
  "shrl $16, %[s]\n\t"                                      \
  "movzwl %c[redBlue](,%[a],2), %[a]\n\t"                   \
  "orw %c[green](,%[s],2), %w[a]\n\t"

// The halved mix texel at the mixed map's entry (its row's end in memory)
// added to a.
#define HORIZON_COPIES_MIX_I386(k)                            \
  "movl %[mixed], %[y]\n\t"                                 \
  "movzwl " k "(%[y],%[i]), %[s]\n\t"                       \
  "addw %c[row]+%c[rowBytes]+" k "(%[i]), %w[s]\n\t"        \
  "movzbl %b[s], %[y]\n\t"                                  \
  "movl %c[mix](,%[y],4), %[y]\n\t"                         \
  "addw (%[y],%[s],2), %w[a]\n\t"

#define HORIZON_COPIES_TWIN_I386(k, clamp) HORIZON_COPIES_SUM_I386(k, clamp) "movw %w[a], " k "(%[fb],%[i])\n\t"
#define HORIZON_COPIES_STACKED_I386(k, clamp) \
  HORIZON_COPIES_SUM_I386(k, clamp) HORIZON_COPIES_MIX_I386(k) "movw %w[a], " k "(%[fb],%[i])\n\t"
#define HORIZON_COPIES_PASS_I386(pixel, clamp) \
  "1:\n\t" pixel("0", clamp) pixel("2", clamp) pixel("4", clamp) pixel("6", clamp) "addl $8, %[i]\n\t" "jnz 1b"

// The twin tunnel's stack (kMix false: 10.5 instructions a pixel, 13.5
// packed, against the pairs' 22.5) or the stacked tunnel's (16.5, 19.5
// packed, against 32.5) over the copies, four pixels a pass. Seven registers:
// the column byte offset, the ends of the drawn and added map rows and of the
// picture row, and three for the pixel; the added copy's address, the mixed
// map row's end lie in memory. DOSBox charges the clamp tables' one read a
// cycle; a real 486, whose 8 KB cache holds the packing tables but little of
// a 1 MB table, pays a memory read for most.
template <bool kMix, bool kPacked>
void DrawCopiesI386(const LayerStack& s, const uint32_t* drawnCopy) {
  const WarpTables warp;
  CopyWarps& w = gCopyWarps;
  std::memcpy(w.row, warp.row, sizeof w.row);
  const uint32_t drawnAt = reinterpret_cast<uintptr_t>(drawnCopy);
  const uint32_t mixedAt = reinterpret_cast<uintptr_t>(gCopies.halved);
  for (int u = 0; u < 256; ++u) {
    w.drawn[u] = drawnAt + 4 * warp.column[u];
    if constexpr (kMix) w.mixed[u] = mixedAt + 2 * warp.column[u];
  }
  const uint32_t* const tex = gCopies.added + PhaseWord();
  uint8_t* fbEnd = reinterpret_cast<uint8_t*>(framework::gArena.FrameBuffer) + kRowBytes;
  const uint8_t* drawnEnd = reinterpret_cast<const uint8_t*>(s.drawnMap) + kRowBytes;
  const uint8_t* addedEnd = reinterpret_cast<const uint8_t*>(s.addedMap) + kRowBytes;
  const uint8_t* mixedEnd = kMix ? reinterpret_cast<const uint8_t*>(s.mixedMap) + kRowBytes : nullptr;
#define HORIZON_COPIES_OPERANDS                                                                          \
  : [i] "+r"(i), [a] "=&r"(a), [s] "=&q"(sum), [y] "=&r"(y)                                              \
  : [drawn] "r"(drawnEnd), [added] "r"(addedEnd), [fb] "r"(fbEnd), [mixed] "m"(mixedEnd), [tex] "m"(tex), \
    [row] "i"(w.row), [col] "i"(w.drawn), [mix] "i"(w.mixed),                                            \
    [redBlue] "i"(kMix ? gPack.halvedRedBlue : gPack.redBlue),                                           \
    [green] "i"(kMix ? gPack.halvedGreen : gPack.green), [rowBytes] "i"(kRowBytes)                       \
  : "cc", "memory"
  for (int r = 0; r < kHeight; ++r) {
    int32_t i = -kRowBytes;
    uint32_t a, sum, y;
    if constexpr (kMix && kPacked)
      asm volatile(HORIZON_COPIES_PASS_I386(HORIZON_COPIES_STACKED_I386, HORIZON_COPIES_PACK_I386)
                   HORIZON_COPIES_OPERANDS);
    else if constexpr (kMix)
      asm volatile(HORIZON_COPIES_PASS_I386(HORIZON_COPIES_STACKED_I386, HORIZON_COPIES_CLAMP_I386)
                   HORIZON_COPIES_OPERANDS);
    else if constexpr (kPacked)
      asm volatile(HORIZON_COPIES_PASS_I386(HORIZON_COPIES_TWIN_I386, HORIZON_COPIES_PACK_I386)
                   HORIZON_COPIES_OPERANDS);
    else
      asm volatile(HORIZON_COPIES_PASS_I386(HORIZON_COPIES_TWIN_I386, HORIZON_COPIES_CLAMP_I386)
                   HORIZON_COPIES_OPERANDS);
    fbEnd += kRowBytes;
    drawnEnd += 2 * kRowBytes;
    addedEnd += 2 * kRowBytes;
    if constexpr (kMix) mixedEnd += 2 * kRowBytes;
  }
#undef HORIZON_COPIES_OPERANDS
}
#undef HORIZON_COPIES_PASS_I386
#undef HORIZON_COPIES_CLAMP_I386
#undef HORIZON_COPIES_PACK_I386
#undef HORIZON_COPIES_TWIN_I386
#undef HORIZON_COPIES_STACKED_I386
#undef HORIZON_COPIES_SUM_I386
#undef HORIZON_COPIES_MIX_I386
#endif

// Along a screen row the column term moves v by up to one and a half texture
// rows per column, so a whole row reads from some 300 texture rows; at 512
// bytes a texture row their cache lines share a few L1 sets and evict each
// other before the next screen row comes back to them. Drawn top to bottom
// in strips of 64 columns, a row finds most of its texels still cached.
constexpr int kStrip = 64;

// The texels of a strip of a warped layer, two per 32-bit store, each pair
// ANDed with keep.
inline void GatherWarped(uint16_t* out, const WarpTables& warp, const uint16_t* texture, const uint16_t* m, int c0,
                         uint32_t keep) {
  uint16_t w[kStrip];  // the entries with the row warp added
  for (int c = 0; c < kStrip; ++c) w[c] = static_cast<uint16_t>(m[c] + warp.row[c0 + c]);
  for (int c = 0; c < kStrip; c += 2) {
    const uint32_t e0 = w[c], e1 = w[c + 1];
    const uint32_t pair = (texture[e0 + warp.column[e0 & 0xFFu]] |
                           static_cast<uint32_t>(texture[e1 + warp.column[e1 & 0xFFu]]) << 16) & keep;
    std::memcpy(out + c, &pair, sizeof pair);
  }
}

// The texels of a strip of a scrolled layer, two indices per 32-bit read and
// two texels per 32-bit store.
inline void GatherScrolled(uint16_t* out, const uint16_t* texture, const uint16_t* m, uint16_t phase) {
  uint16_t k[kStrip];
  for (int c = 0; c < kStrip; ++c) k[c] = static_cast<uint16_t>(m[c] + phase);
  for (int c = 0; c < kStrip; c += 2) {
    uint32_t pair;
    std::memcpy(&pair, k + c, sizeof pair);
    pair = texture[pair & 0xFFFFu] | static_cast<uint32_t>(texture[pair >> 16]) << 16;
    std::memcpy(out + c, &pair, sizeof pair);
  }
}

// A strip at a time, each layer of the stack gathered into a small buffer
// and combined with the strip of the picture on 16-bit lanes while it is
// still in L1.
template <StackBase kBase, bool kAdd, bool kMix>
void DrawStackStrips(const LayerStack& s) {
  uint16_t* fb = framework::gArena.FrameBuffer;
  const WarpTables warp;
  const uint16_t phase = PhaseWord();
  for (int c0 = 0; c0 < kWidth; c0 += kStrip) {
    for (int r = 0; r < kHeight; ++r) {
      const int at = kMapWidth * r + c0;
      uint16_t* p = fb + kWidth * r + c0;
      if constexpr (kBase == StackBase::Warped) GatherWarped(p, warp, s.drawnTexture, s.drawnMap + at, c0, ~0u);
      if constexpr (kBase == StackBase::WarpedHalved)
        GatherWarped(p, warp, s.drawnTexture, s.drawnMap + at, c0, 0xF7DEF7DEu);
      uint16_t t[kStrip];
      if constexpr (kAdd) {
        GatherScrolled(t, s.addedTexture, s.addedMap + at, phase);
        AddSaturateRow(p, t, kStrip);
      }
      if constexpr (kMix) {
        GatherWarped(t, warp, s.mixedTexture, s.mixedMap + at, c0, ~0u);
        AverageMixRow(p, t, kStrip);
      }
    }
  }
}

#if HORIZON_FORMS_X86_64
// Where the CPU has AVX-512 (checked at run time), in strips one register
// wide (32 columns), a block of rows at a time: the texel indices of every
// layer of the block worked out 32 at a time in vector lanes (the row warp
// added lane-wise, the column warp a 256-entry byte table of warped u), then
// the texels read by scalar loads from the index buffers, then the layers
// combined on 16-bit lanes and the picture written once. Apart, each step
// runs at its own speed: with the reads done 32 at a time in between the
// vector steps (by hardware gathers or scalar loads) the stack took half as
// long again.
constexpr int kWideStrip = 32;
constexpr int kBlockRows = 8;
constexpr int kBlock = kWideStrip * kBlockRows;
static_assert(kWidth % kWideStrip == 0 && kHeight % kBlockRows == 0);

// The texel indices of a warped layer at 32 map entries: the row warp added
// (v's carry out of the 16 bits dropped), then u replaced by its warped value.
HORIZON_TARGET_WIDE_INLINE __m512i WarpedIndex(const framework::lanes512::ByteTable& column, const uint16_t* map,
                                            const uint16_t* row) {
  return framework::lanes512::LookUpLowBytes(column, _mm512_add_epi16(_mm512_loadu_si512(map), _mm512_loadu_si512(row)));
}

// texels[k][i] <- textures[k][index[k][i]] over a block for each layer k
// that is set in kLayers (bit k), two texels to a 32-bit store; the layers in
// one loop, so that their reads overlap. The indices are 32-bit words, each
// read straight into the texel's address (unpacking two from one 32-bit
// read took more instructions, and the loop is bound by them).
template <int kLayers>
inline void FetchBlock(uint16_t (&texels)[3][kBlock], const uint32_t (&index)[3][kBlock],
                       const uint16_t* const (&textures)[3]) {
  for (int i = 0; i < kBlock; i += 2) {
    for (int k = 0; k < 3; ++k) {
      if (!(kLayers >> k & 1)) continue;
      const uint32_t pair = textures[k][index[k][i]] | static_cast<uint32_t>(textures[k][index[k][i + 1]]) << 16;
      std::memcpy(texels[k] + i, &pair, sizeof pair);
    }
  }
}

// Stores 32 16-bit indices as 32-bit words. (The masked forms: the plain
// ones start from an undefined register, which GCC 12 warns about.)
HORIZON_TARGET_WIDE_INLINE void StoreIndices(uint32_t* out, __m512i index) {
  _mm512_store_si512(out, _mm512_maskz_cvtepu16_epi32(0xFFFF, _mm512_maskz_extracti64x4_epi64(0xFF, index, 0)));
  _mm512_store_si512(out + 16, _mm512_maskz_cvtepu16_epi32(0xFFFF, _mm512_maskz_extracti64x4_epi64(0xFF, index, 1)));
}

template <StackBase kBase, bool kAdd, bool kMix>
HORIZON_TARGET_WIDE void DrawStackWide(const LayerStack& s) {
  using namespace framework::lanes512;
  uint16_t* fb = framework::gArena.FrameBuffer;
  const WarpTables warp;
  const uint16_t* const row = warp.row;
  uint8_t warpedU[256];  // the column warp as a byte table of warped u
  for (uint32_t u = 0; u < 256; ++u) warpedU[u] = static_cast<uint8_t>(u + warp.column[u]);
  const ByteTable column = LoadByteTable(warpedU);
  const __m512i phase = _mm512_set1_epi16(static_cast<int16_t>(PhaseWord()));
  enum { kDrawn, kAdded, kMixed };
  alignas(64) uint32_t index[3][kBlock];
  alignas(64) uint16_t texels[3][kBlock];
  const uint16_t* const textures[3] = {s.drawnTexture, s.addedTexture, s.mixedTexture};
  for (int c = 0; c < kWidth; c += kWideStrip) {
    for (int r0 = 0; r0 < kHeight; r0 += kBlockRows) {
      for (int r = 0; r < kBlockRows; ++r) {
        const int at = kMapWidth * (r0 + r) + c;
        if constexpr (kBase != StackBase::Picture)
          StoreIndices(index[kDrawn] + kWideStrip * r, WarpedIndex(column, s.drawnMap + at, row + c));
        if constexpr (kAdd)
          StoreIndices(index[kAdded] + kWideStrip * r, _mm512_add_epi16(_mm512_loadu_si512(s.addedMap + at), phase));
        if constexpr (kMix)
          StoreIndices(index[kMixed] + kWideStrip * r, WarpedIndex(column, s.mixedMap + at, row + c));
      }
      FetchBlock<(kBase != StackBase::Picture) << kDrawn | kAdd << kAdded | kMix << kMixed>(texels, index, textures);
      for (int r = 0; r < kBlockRows; ++r) {
        uint16_t* const p = fb + kWidth * (r0 + r) + c;
        __m512i pixels;
        if constexpr (kBase == StackBase::Picture) pixels = _mm512_loadu_si512(p);
        else pixels = _mm512_load_si512(texels[kDrawn] + kWideStrip * r);
        if constexpr (kBase == StackBase::WarpedHalved) pixels = Halve565(pixels);
        if constexpr (kAdd) pixels = AddSaturate565(_mm512_load_si512(texels[kAdded] + kWideStrip * r), pixels);
        if constexpr (kMix) pixels = AverageMix565(_mm512_load_si512(texels[kMixed] + kWideStrip * r), pixels);
        _mm512_storeu_si512(p, pixels);
      }
    }
  }
}
#endif

// The loops of one form, by what they draw over and which layers they add.
struct Strips {
  template <StackBase kBase, bool kAdd, bool kMix>
  static void Draw(const LayerStack& s) { DrawStackStrips<kBase, kAdd, kMix>(s); }
};
struct Pairs {
  template <StackBase kBase, bool kAdd, bool kMix>
  static void Draw(const LayerStack& s) {
    if constexpr (kMix && kBase != StackBase::Picture) {
      // The mix in a pass of its own: with all three layers in one loop the
      // seven registers spill, and the pass costs more instructions than two.
      DrawStackPairs<kBase, kAdd, false>(s);
      DrawStackPairs<StackBase::Picture, false, true>(s);
    } else {
      DrawStackPairs<kBase, kAdd, kMix>(s);
    }
  }
};
#if HORIZON_FORMS_I386
struct PairsI386 {
  template <StackBase kBase, bool kAdd, bool kMix>
  static void Draw(const LayerStack& s) {
    if constexpr (kBase == StackBase::Picture && kAdd && !kMix) {
      AddScrolledPairsI386(s);
    } else if constexpr (kBase == StackBase::WarpedHalved && !kAdd && !kMix) {
      DrawHalvedWarpedPairsI386(s);
    } else if constexpr (kBase == StackBase::Warped && kAdd) {
      DrawWarpedAddedPairsI386(s);
      if constexpr (kMix) MixWarpedPairsI386(s);
    } else if constexpr (kBase == StackBase::Picture && !kAdd && kMix) {
      MixWarpedPairsI386(s);
    } else {
      Pairs::Draw<kBase, kAdd, kMix>(s);
    }
  }
};
#endif
// The scrolled layer over the picture from the sum tables where they are
// laid out for its texture; every other layer, and that one without them, as
// the pairs draw it.
template <class Otherwise, bool (*kAddScrolled)(const LayerStack&)>
struct Sums {
  template <StackBase kBase, bool kAdd, bool kMix>
  static void Draw(const LayerStack& s) {
    if constexpr (kBase == StackBase::Picture && kAdd && !kMix)
      if (kAddScrolled(s)) return;
    Otherwise::template Draw<kBase, kAdd, kMix>(s);
  }
};
#if HORIZON_FORMS_X86_64
struct Wide {
  template <StackBase kBase, bool kAdd, bool kMix>
  static void Draw(const LayerStack& s) { DrawStackWide<kBase, kAdd, kMix>(s); }
};
#endif

// The stacks the parts draw in one pass each (a warped layer with a scrolled
// one added, and a third mixed in or not); any other stack one layer a pass,
// which gives the same pixels.
template <class Loop>
void DrawLayers(const LayerStack& s) {
  const bool add = s.addedMap != nullptr, mix = s.mixedMap != nullptr;
  if (s.drawnMap && !s.halved && add) {
    if (mix) Loop::template Draw<StackBase::Warped, true, true>(s);
    else Loop::template Draw<StackBase::Warped, true, false>(s);
    return;
  }
  if (s.drawnMap && s.halved) Loop::template Draw<StackBase::WarpedHalved, false, false>(s);
  else if (s.drawnMap) Loop::template Draw<StackBase::Warped, false, false>(s);
  if (add) Loop::template Draw<StackBase::Picture, true, false>(s);
  if (mix) Loop::template Draw<StackBase::Picture, false, true>(s);
}

}  // namespace

void DrawLayersStrips(const LayerStack& s) { DrawLayers<Strips>(s); }
void DrawLayersPairs(const LayerStack& s) { DrawLayers<Pairs>(s); }
void DrawLayersSums(const LayerStack& s) { DrawLayers<Sums<Pairs, sums::AddScrolledLayer>>(s); }
#if HORIZON_FORMS_I386
void DrawLayersPairsI386(const LayerStack& s) { DrawLayers<PairsI386>(s); }
void DrawLayersSumsI386(const LayerStack& s) { DrawLayers<Sums<PairsI386, sums::AddScrolledLayerI386>>(s); }

void DrawLayersCopiesI386(const LayerStack& s) {
  const LayerCopies& c = gCopies;
  const bool mixed = s.mixedMap != nullptr;
  const uint32_t* const drawn = mixed ? c.mixDrawn : c.sumDrawn;
  if (s.drawnMap && !s.halved && s.drawnTexture == (mixed ? c.mixDrawnFrom : c.sumDrawnFrom) && drawn &&
      s.addedMap && s.addedTexture == c.addedFrom && (!mixed || s.mixedTexture == c.halvedFrom)) {
    if (mixed) c.packed ? DrawCopiesI386<true, true>(s, drawn) : DrawCopiesI386<true, false>(s, drawn);
    else c.packed ? DrawCopiesI386<false, true>(s, drawn) : DrawCopiesI386<false, false>(s, drawn);
    return;
  }
  DrawLayersSumsI386(s);
}
#endif
#if HORIZON_FORMS_X86_64
void DrawLayersWide(const LayerStack& s) { DrawLayers<Wide>(s); }
#endif

namespace {

// Every other pixel of a picture row, negated, into a row of the inset.
void NegateEveryOther(uint16_t* out, const uint16_t* source) {
  for (int j = 0; j < kInsetColumns; ++j) out[j] = static_cast<uint16_t>(0u - source[2 * j]);
}

#if HORIZON_FORMS_I386
// The same in i486 assembly, eight pixels a pass: a read, a negation and a
// store each (the compiler's loop four instructions a pixel).
void NegateEveryOtherI386(uint16_t* out, const uint16_t* source) {
  int32_t j = -2 * kInsetColumns;  // the inset row's bytes, counting up to zero
  uint32_t a;
#define HORIZON_NEGATED_PIXEL(k)                         \
  "movzwl 2*" #k "(%[source],%[j],2), %[a]\n\t"         \
  "negl %[a]\n\t"                                       \
  "movw %w[a], " #k "(%[out],%[j])\n\t"
  asm volatile("1:\n\t"
               HORIZON_EIGHT_PIXELS_I386(HORIZON_NEGATED_PIXEL)
               "addl $16, %[j]\n\t"
               "jnz 1b"
               : [j] "+r"(j), [a] "=&r"(a)
               : [out] "r"(out + kInsetColumns), [source] "r"(source + 2 * kInsetColumns)
               : "cc", "memory");
#undef HORIZON_NEGATED_PIXEL
}
#endif

template <void (*kNegate)(uint16_t* out, const uint16_t* source)>
void InsetRows() {
  uint16_t* fb = framework::gArena.FrameBuffer;
  uint16_t* scratch = framework::gArena.ScratchPicture;
  uint8_t* scratchBytes = reinterpret_cast<uint8_t*>(scratch);
  uint8_t* fbBytes = reinterpret_cast<uint8_t*>(fb);
  std::memcpy(scratch, fb, kPictureBytes);
  constexpr int kInsetRowBytes = 2 * kInsetColumns;
  for (int i = 0; i < kInsetRows; ++i) {
    const int32_t start = InsetOffset + 640 * i;
    uint16_t line[kInsetColumns];
    // A whole row at an even offset goes straight into the copy.
    const bool direct = start >= 0 && start + kInsetRowBytes <= kScratchBytes && start % 2 == 0;
    uint16_t* out = direct ? scratch + start / 2 : line;
    if (i == 0 || i == kInsetRows - 1) {
      for (int j = 0; j < kInsetColumns; ++j) out[j] = 0x0001;
    } else {
      // Every other pixel of row 2i, negated, between the frame's two sides.
      kNegate(out, fb + (2 * i) * kWidth);
      out[0] = out[kInsetColumns - 1] = 0x0001;
    }
    if (!direct)
      for (int j = 0; j < kInsetColumns; ++j) StoreScratch(scratchBytes, start + 2 * j, line[j]);
  }
  // Outside the inset rows the copy is still the picture: bring back only
  // the bytes the inset changed, as far as they lie in the 320x200 picture.
  for (int i = 0; i < kInsetRows; ++i) {
    int32_t from = InsetOffset + 640 * i;
    int32_t to = from + kInsetRowBytes;
    if (from < 0) from = 0;
    if (to > kPictureBytes) to = kPictureBytes;
    if (from < to) std::memcpy(fbBytes + from, scratchBytes + from, static_cast<size_t>(to - from));
  }
}

}  // namespace

void DrawInset() { InsetRows<NegateEveryOther>(); }
#if HORIZON_FORMS_I386
void DrawInsetI386() { InsetRows<NegateEveryOtherI386>(); }
#endif

}  // namespace fast

namespace {
// The strips where the compiler has vector lanes, the pairs without (the i486).
constexpr framework::Form<LayerLoop> kLayerForms[] = {
    {"reference", framework::Tier::Reference, reference::DrawLayers},
    {"strips", framework::Tier::Portable, fast::DrawLayersStrips},
#if HORIZON_FORMS_I386
    {"copies, i486 assembly", framework::Tier::I386, fast::DrawLayersCopiesI386},
    {"sums, i486 assembly", framework::Tier::I386, fast::DrawLayersSumsI386},
    {"pairs, i486 assembly", framework::Tier::I386, fast::DrawLayersPairsI386},
#endif
    {"pairs", framework::Tier::I386, fast::DrawLayersPairs},
    {"sums", framework::Tier::I386, fast::DrawLayersSums},
#if HORIZON_FORMS_X86_64
    {"AVX-512", framework::Tier::Wide, fast::DrawLayersWide},
#endif
#if HORIZON_FORMS_WASM
    {"wasm simd128", framework::Tier::Wasm, fast::DrawLayersWasm},
#endif
};
constexpr framework::Form<InsetLoop> kInsetForms[] = {
    {"reference", framework::Tier::Reference, reference::DrawInset},
    {"changed rows", framework::Tier::Portable, fast::DrawInset},
#if HORIZON_FORMS_I386
    {"changed rows, i486 assembly", framework::Tier::I386, fast::DrawInsetI386},
#endif
};
}  // namespace

framework::Forms<LayerLoop> LayerForms() { return framework::FormsOf(kLayerForms); }
framework::Forms<InsetLoop> InsetForms() { return framework::FormsOf(kInsetForms); }

void DrawLayers(const LayerStack& s) {
  framework::ChosenOf<kLayerForms>()(s);
}

void UseLayerCopies(void* memory, uint32_t bytes) {
#if HORIZON_FORMS_I386
  fast::LayerCopies& c = fast::gCopies;
  c = {};
  if (!memory || bytes < kPackedLayerCopiesBytes) return;
  const framework::WorkArena& a = framework::gArena;
  const bool packed = bytes < kLayerCopiesBytes;
  const uint16_t* const clamp = SaturatedSums();
  uint16_t* const halvedClamp = static_cast<uint16_t*>(memory);
  uint32_t toClamp = 0, toHalvedClamp = 0;
  uint32_t* const sumDrawn = packed ? static_cast<uint32_t*>(memory) : reinterpret_cast<uint32_t*>(halvedClamp + kSpreadSums);
  if (packed) {
    fast::gPack.Fill();
  } else {
    for (uint32_t i = 0; i < kSpreadSums; ++i) halvedClamp[i] = static_cast<uint16_t>((clamp[i] & 0xF7DEu) >> 1);
    toClamp = reinterpret_cast<uintptr_t>(clamp) / 2;
    toHalvedClamp = reinterpret_cast<uintptr_t>(halvedClamp) / 2;
  }
  auto spread = packed ? fast::PackedSpread : SpreadPixel;
  uint32_t* const mixDrawn = sumDrawn + 65536;
  uint32_t* const added = mixDrawn + 65536;
  uint16_t* const halved = reinterpret_cast<uint16_t*>(added + 2 * 65536);
  for (int t = 0; t < 65536; ++t) {
    sumDrawn[t] = toClamp + spread(a.TealMarbleTexture[t]);
    mixDrawn[t] = toHalvedClamp + spread(a.MarbleTexture[t]);
    added[t] = added[t + 65536] = spread(a.NebulaTexture[t]);
    halved[t] = static_cast<uint16_t>((a.MixTexture[t] & 0xF7DEu) >> 1);
  }
  c = {a.TealMarbleTexture, sumDrawn, a.MarbleTexture, mixDrawn, a.NebulaTexture, added, a.MixTexture, halved, packed};
#else
  (void)memory;
  (void)bytes;
#endif
}

void DrawWarpedTunnel(const uint16_t* texture) {
  DrawLayers({.drawnMap = Window(framework::gArena.LargeTunnelMap), .drawnTexture = texture});
}

void MixWarpedTunnel(const uint16_t* texture) {
  DrawLayers({.mixedMap = Window(framework::gArena.LargeTunnelMap), .mixedTexture = texture});
}

void DrawSelfMixedWarpedTunnel(const uint16_t* texture) {
  DrawLayers({.drawnMap = Window(framework::gArena.LargeTunnelMap), .drawnTexture = texture, .halved = true});
}

void DrawSelfMixedWarpedTunnel(const uint16_t* texture, int32_t insetOffset) {
  LayerStack s{.drawnMap = Window(framework::gArena.LargeTunnelMap), .drawnTexture = texture, .halved = true};
  // An inset at an even offset whose rows do not run on into the next: its
  // rows cover the picture's columns from its own, and it reads only the
  // even columns of the picture's even rows.
  const int32_t left = insetOffset / 2 % kWidth;
  if (insetOffset >= 0 && insetOffset % 2 == 0 && left + kInsetColumns <= kWidth) {
    s.coveredTop = insetOffset / 2 / kWidth;
    s.coveredBottom = s.coveredTop + kInsetRows;
    s.coveredLeft = left;
    s.coveredRight = left + kInsetColumns;
  }
  DrawLayers(s);
}

void AddTunnelLayer(const uint16_t* texture) {
  DrawLayers({.addedMap = Window(framework::gArena.LargeTunnelMap), .addedTexture = texture});
}

void DrawTunnelStack(const uint16_t* drawn, View drawnAt, const uint16_t* added, View addedAt,
                     const uint16_t* mixed, View mixedAt) {
  const uint16_t* map = framework::gArena.LargeTunnelMap;
  DrawLayers({.drawnMap = Window(map, drawnAt),
              .drawnTexture = drawn,
              .addedMap = Window(map, addedAt),
              .addedTexture = added,
              .mixedMap = mixed ? Window(map, mixedAt) : nullptr,
              .mixedTexture = mixed});
}

void AddDiscLayer() {
  DrawLayers({.addedMap = Window(framework::gArena.LargeDiscMap + kDiscMapLead),
              .addedTexture = framework::gArena.TealMarbleTexture});
}

void DrawInset() {
  framework::ChosenOf<kInsetForms>()();
}

}  // namespace precalc
