// The title tunnel's background from the textures' sums, for CPUs without a
// vector unit (the DOS program). Each texel of the marble and the nebula is
// kept spread out on 32 bits, its fields apart with a free bit above each
// (blue bits 0-4, green 6-11, red 13-17), so that one add sums a pixel's two
// texels without carrying across fields, and one read of a clamp table gives
// the saturated pixel: per pixel a map entry, two warps, a disc texel, an add
// and that read, where the saturating add alone took eleven instructions.
//
// The sums and the clamp table lie in the arena after its buffers (bytes that
// nothing else uses and the precalculation leaves at 0); the part makes them
// as it starts, after the precalculation's dump.
#include <algorithm>
#include <cstring>

#include "framework/forms.h"
#include "framework/work_arena.h"
#include "parts/tunnel_parts.h"
#include "precalc/layers.h"
#include "precalc/polar_maps.h"

namespace parts {
namespace fast {
namespace {

using framework::Buffer;
using framework::BufferOffset;

constexpr uint32_t kPixels = 320 * 200;
constexpr uint32_t kTexels = 65536;

// Arena offsets. The column warp comes first: the i486 loop's base register
// points at it, so that `xlat` warps u in one instruction.
constexpr uint32_t kColumnWarp = (framework::kBuffersTotal + 4095) & ~4095u;  // 256 bytes: u -> u + Sine63[u + PhaseV]
constexpr uint32_t kRowWarp = kColumnWarp + 256;  // 256 bytes: low byte of a nebula sum -> Sine63[blue + PhaseU]
constexpr uint32_t kMarbleSums = kColumnWarp + 4096;          // 65536 spread texels
constexpr uint32_t kNebulaSums = kMarbleSums + 4 * kTexels;   // the same twice over: disc + phase needs no wrap
constexpr uint32_t kClamp = kNebulaSums + 2 * 4 * kTexels;    // 2^19 pixels by sum
constexpr uint32_t kClampEntries = 1u << 19;                  // blue 6 bits, green 7, red 6
constexpr uint32_t kSumsEnd = kClamp + 2 * kClampEntries;
static_assert(kSumsEnd <= framework::kWorkArenaBytes, "the sums fit in the arena after its buffers");

constexpr uint32_t kTunnel = BufferOffset(Buffer::SmallMaps);
constexpr uint32_t kDisc = kTunnel + framework::kSmallDiscMapOffset;

template <class T>
T* At(uint32_t offset) {
  return reinterpret_cast<T*>(framework::gArena.base + offset);
}

// A texel's fields spread apart, from its low and its high byte.
struct SpreadBytes {
  uint32_t low[256] = {}, high[256] = {};
  constexpr SpreadBytes() {
    for (uint32_t x = 0; x < 256; ++x) {
      low[x] = (x & 31u) | (x >> 5) << 6;                 // blue, green bits 0-2
      high[x] = (x & 7u) << 9 | (x >> 3) << 13;           // green bits 3-5, red
    }
  }
};

constexpr SpreadBytes kSpread;

void Spread(const uint16_t* texture, uint32_t* sums) {
  for (uint32_t t = 0; t < kTexels; ++t) sums[t] = kSpread.low[texture[t] & 0xFFu] + kSpread.high[texture[t] >> 8];
}

// The clamp table by rows of 64 blues: every field's sum clamped to its top.
// A row's first 32 blues are the row's top plus the blue, the other 32 its top
// plus 31; the greens from 64 and the reds from 32 repeat the last ones.
void FillClamp(uint16_t* clamp) {
  constexpr uint32_t kRow = 64, kBlock = 128 * kRow;  // a red's 128 greens
  uint32_t blues[16];  // the first 32 blues, two to a word
  for (uint32_t j = 0; j < 16; ++j) blues[j] = 2 * j | (2 * j + 1) << 16;
  for (uint32_t r = 0; r < 32; ++r) {
    uint16_t* block = clamp + kBlock * r;
    for (uint32_t g = 0; g < 64; ++g) {
      const uint32_t top = (r << 11 | g << 5) * 0x10001u;
      uint32_t words[kRow / 2];
      for (uint32_t j = 0; j < 16; ++j) words[j] = blues[j] + top;
      std::fill(words + 16, words + 32, top + 31 * 0x10001u);
      std::memcpy(block + kRow * g, words, sizeof words);
    }
    for (uint32_t g = 64; g < 128; ++g) std::memcpy(block + kRow * g, block + kRow * 63, 2 * kRow);
  }
  for (uint32_t r = 32; r < 64; ++r) std::memcpy(clamp + kBlock * r, clamp + kBlock * 31, 2 * kBlock);
}

// The frame's two warps as byte tables.
void FillWarps() {
  uint8_t* column = At<uint8_t>(kColumnWarp);
  uint8_t* row = At<uint8_t>(kRowWarp);
  for (uint32_t u = 0; u < 256; ++u)
    column[u] = static_cast<uint8_t>(u + static_cast<uint32_t>(precalc::Sine63[static_cast<uint8_t>(u + precalc::PhaseV)]));
  for (uint32_t x = 0; x < 256; ++x)
    row[x] = static_cast<uint8_t>(precalc::Sine63[static_cast<uint8_t>((x & 31) + precalc::PhaseU)]);
}

uint16_t PhaseWord() { return static_cast<uint16_t>(precalc::PhaseV << 8 | precalc::PhaseU); }

}  // namespace

void PrepareTitleTunnelSums() {
  const framework::WorkArena& arena = framework::gArena;
  Spread(arena.MarbleTexture, At<uint32_t>(kMarbleSums));
  uint32_t* nebula = At<uint32_t>(kNebulaSums);
  Spread(arena.NebulaTexture, nebula);
  std::memcpy(nebula + kTexels, nebula, 4 * kTexels);
  FillClamp(At<uint16_t>(kClamp));
}

// The blue of a pixel's nebula sum warps the next pixel's v, as the blue of
// its texel does; bits 5-7 of the sum's low byte are folded in the table.
void DrawTitleTunnelSums(uint16_t* fb) {
  FillWarps();
  const uint8_t* column = At<uint8_t>(kColumnWarp);
  const uint8_t* row = At<uint8_t>(kRowWarp);
  const uint32_t* marble = At<uint32_t>(kMarbleSums);
  const uint32_t* nebula = At<uint32_t>(kNebulaSums) + PhaseWord();
  const uint16_t* clamp = At<uint16_t>(kClamp);
  const uint16_t* tunnel = At<uint16_t>(kTunnel);
  const uint16_t* disc = At<uint16_t>(kDisc);
  uint32_t w = 0;  // low byte of the previous pixel's nebula sum; 0 before the first pixel
  for (uint32_t p = 0; p < kPixels; ++p) {
    const uint32_t e = tunnel[p];
    const uint32_t u = column[e & 0xFFu];
    const uint32_t v = ((e >> 8) + row[w]) & 0xFFu;
    const uint32_t n = nebula[disc[p]];
    w = n & 0xFFu;
    fb[p] = clamp[n + marble[v << 8 | u]];
  }
}

#if HORIZON_FORMS_I386
namespace {
// An arena offset from the i486 loop's base register.
constexpr int32_t FromWarps(uint32_t offset) { return static_cast<int32_t>(offset - kColumnWarp); }
}  // namespace

// The same for the i486, eight pixels a turn. Seven registers: ebx points at
// the column warp (xlat's table) and reaches every other table and map by a
// fixed offset, the picture too (which must be the arena's FrameBuffer; any
// other goes to the loop above); edi counts the pixels' bytes up to 0, esi
// points at the frame's nebula sums (phase added), ebp holds a disc entry, edx
// the last nebula sum's low byte, eax the marble index, ecx the sum. ebp is
// kept by hand (only as an index, so that the stack segment never comes in).
void DrawTitleTunnelSumsI386(uint16_t* fb) {
  if (fb != framework::gArena.FrameBuffer) return DrawTitleTunnelSums(fb);
  FillWarps();
  const uint8_t* warps = At<uint8_t>(kColumnWarp);
  const uint8_t* nebula = At<uint8_t>(kNebulaSums + 4u * PhaseWord());
  int32_t i = -2 * static_cast<int32_t>(kPixels);
  constexpr uint32_t kEnd = 2 * kPixels;  // the maps and the picture from their ends
#define HORIZON_SUMS_PIXEL(k)                                  \
  "movzwl %c[disc]+" #k "(%%ebx,%%edi), %%ebp\n\t"             \
  "movzwl %c[tun]+" #k "(%%ebx,%%edi), %%eax\n\t"              \
  "movl (%%esi,%%ebp,4), %%ecx\n\t"                            \
  "xlatb\n\t"                                                  \
  "addb %c[row](%%ebx,%%edx), %%ah\n\t"                        \
  "movzbl %%cl, %%edx\n\t"                                     \
  "addl %c[mar](%%ebx,%%eax,4), %%ecx\n\t"                     \
  "movw %c[clamp](%%ebx,%%ecx,2), %%cx\n\t"                    \
  "movw %%cx, %c[fb]+" #k "(%%ebx,%%edi)\n\t"
  asm volatile(
      "pushl %%ebp\n\t"
      "xorl %%edx, %%edx\n\t"
      "1:\n\t"
      HORIZON_SUMS_PIXEL(0) HORIZON_SUMS_PIXEL(2) HORIZON_SUMS_PIXEL(4) HORIZON_SUMS_PIXEL(6)
      HORIZON_SUMS_PIXEL(8) HORIZON_SUMS_PIXEL(10) HORIZON_SUMS_PIXEL(12) HORIZON_SUMS_PIXEL(14)
      "addl $16, %%edi\n\t"
      "jnz 1b\n\t"
      "popl %%ebp"
      : "+D"(i), "+S"(nebula)
      : "b"(warps), [disc] "i"(FromWarps(kDisc + kEnd)), [tun] "i"(FromWarps(kTunnel + kEnd)),
        [fb] "i"(FromWarps(BufferOffset(Buffer::FrameBuffer) + kEnd)), [row] "i"(FromWarps(kRowWarp)),
        [mar] "i"(FromWarps(kMarbleSums)), [clamp] "i"(FromWarps(kClamp))
      : "eax", "ecx", "edx", "cc", "memory");
#undef HORIZON_SUMS_PIXEL
}
#endif

}  // namespace fast
}  // namespace parts
