// The title tunnel's background from the textures' sums, for CPUs without a
// vector unit (the DOS program). Each texel of the marble and the nebula is
// kept spread out on 32 bits, its fields apart with a free bit above each
// (blue bits 0-4, green 6-11, red 13-17), so that one add sums a pixel's two
// texels without carrying across fields, and one read of a clamp table gives
// the saturated pixel: per pixel a map entry, two warps, a disc texel, an add
// and that read, where the saturating add alone took eleven instructions.
// Both warps come from one table of the frame, by the pixel's u and the blue
// of its left neighbour: one 16-bit add to the map entry.
//
// The sums and the clamp table lie in the arena after its buffers (bytes that
// nothing else uses and the precalculation leaves at 0); the part makes the
// sums as it starts, after the precalculation's dump; the clamp table is the
// one every loop reads (precalc::MakeSaturatedSums).
#include <cstring>

#include "framework/forms.h"
#include "framework/work_arena.h"
#include "parts/tunnel_parts.h"
#include "precalc/layers.h"
#include "precalc/polar_maps.h"
#include "precalc/spread_sums.h"
#include "video/overlays.h"

namespace parts {
namespace fast {
namespace {

using framework::Buffer;
using framework::BufferOffset;

constexpr uint32_t kPixels = 320 * 200;
constexpr uint32_t kTexels = 65536;

// Arena offsets.
constexpr uint32_t kWarp = (framework::kBuffersTotal + 4095) & ~4095u;  // 256 x 256 warps of the frame
constexpr uint32_t kMarbleSums = kWarp + 2 * 65536;           // 65536 spread texels
constexpr uint32_t kNebulaSums = kMarbleSums + 4 * kTexels;   // the same twice over: disc + phase needs no wrap
constexpr uint32_t kClamp = kNebulaSums + 2 * 4 * kTexels;    // the saturated pixel by sum, shared
static_assert(kClamp == precalc::kSaturatedSumsOffset);
constexpr uint32_t kRuns = kClamp + 2 * precalc::kSpreadSums;  // the banner's and the emblem's opaque runs
constexpr uint32_t kSumsEnd = kRuns + 4 * (video::RunWords(320, 64) + video::RunWords(96, 96));
static_assert(kSumsEnd <= framework::kWorkArenaBytes, "the sums fit in the arena after its buffers");

constexpr uint32_t kTunnel = BufferOffset(Buffer::SmallMaps);
constexpr uint32_t kDisc = kTunnel + framework::kSmallDiscMapOffset;

template <class T>
T* At(uint32_t offset) {
  return reinterpret_cast<T*>(framework::gArena.base + offset);
}

// The frame's warps, added to a map entry (v << 8 | u) modulo 2^16, by the
// low byte x of the left neighbour's nebula sum and u: (x << 8 | u) ->
// Sine63[(x & 31) + PhaseU] << 8 + (u + Sine63[u + PhaseV]) mod 256 - u,
// which gives v + the row warp and u warped, each modulo 256. The byte's bit 5
// is a sum's free bit, always 0: those rows are never read and not made; bits
// 6 and 7 (green) repeat the rows of 0-31.
//
// Two entries to a word: the rows differ only in their high bytes, which take
// the row warp without a carry into the next entry.
void FillWarps() {
  uint32_t* warp = At<uint32_t>(kWarp);
  uint32_t lows[128], highs[128];
  for (uint32_t j = 0; j < 128; ++j) {
    uint32_t pair = 0;
    for (uint32_t half = 0; half < 2; ++half) {
      const uint32_t u = 2 * j + half;
      const uint32_t warped = static_cast<uint8_t>(u + static_cast<uint32_t>(precalc::Sine63[static_cast<uint8_t>(u + precalc::PhaseV)]));
      pair |= ((warped - u) & 0xFFFFu) << 16 * half;
    }
    lows[j] = pair & 0x00FF00FFu;
    highs[j] = pair & 0xFF00FF00u;
  }
  for (uint32_t x = 0; x < 32; ++x) {
    const uint32_t row = static_cast<uint8_t>(precalc::Sine63[static_cast<uint8_t>(x + precalc::PhaseU)]) * 0x01000100u;
    uint32_t* to = warp + 128 * x;
#if HORIZON_FORMS_I386
    // The compiler's loop takes six instructions a word; five here.
    int32_t j = -128;
    uint32_t t;
#define HORIZON_WARP_WORD(k)                                 \
  "movl 4*" #k "(%[highs],%[j],4), %[t]\n\t"                \
  "addl %[row], %[t]\n\t"                                    \
  "andl $0xFF00FF00, %[t]\n\t"                               \
  "orl 4*" #k "(%[lows],%[j],4), %[t]\n\t"                  \
  "movl %[t], 4*" #k "(%[to],%[j],4)\n\t"
    asm volatile(
        "1:\n\t"
        HORIZON_WARP_WORD(0) HORIZON_WARP_WORD(1) HORIZON_WARP_WORD(2) HORIZON_WARP_WORD(3)
        HORIZON_WARP_WORD(4) HORIZON_WARP_WORD(5) HORIZON_WARP_WORD(6) HORIZON_WARP_WORD(7)
        "addl $8, %[j]\n\t"
        "jnz 1b"
        : [j] "+r"(j), [t] "=&r"(t)
        : [highs] "r"(highs + 128), [lows] "r"(lows + 128), [to] "r"(to + 128), [row] "r"(row)
        : "cc", "memory");
#undef HORIZON_WARP_WORD
#else
    for (uint32_t j = 0; j < 128; ++j) to[j] = ((highs[j] + row) & 0xFF00FF00u) | lows[j];
#endif
    for (uint32_t green = 1; green < 4; ++green) std::memcpy(warp + 128 * (x | green << 6), to, 4 * 128);
  }
}

uint16_t PhaseWord() { return static_cast<uint16_t>(precalc::PhaseV << 8 | precalc::PhaseU); }

}  // namespace

TitleSprites FindTitleSprites() {
  uint32_t* memory = At<uint32_t>(kRuns);
  return {video::BandRuns(memory), video::SquareRuns(memory + video::RunWords(320, 64))};
}

void PrepareTitleTunnelSums() {
  const framework::WorkArena& arena = framework::gArena;
  precalc::SpreadPixels(arena.MarbleTexture, At<uint32_t>(kMarbleSums), kTexels);
  uint32_t* nebula = At<uint32_t>(kNebulaSums);
  precalc::SpreadPixels(arena.NebulaTexture, nebula, kTexels);
  std::memcpy(nebula + kTexels, nebula, 4 * kTexels);
}

void DrawTitleTunnelSums(uint16_t* fb) {
  FillWarps();
  const uint16_t* warp = At<uint16_t>(kWarp);
  const uint32_t* marble = At<uint32_t>(kMarbleSums);
  const uint32_t* nebula = At<uint32_t>(kNebulaSums) + PhaseWord();
  const uint16_t* clamp = At<uint16_t>(kClamp);
  const uint16_t* tunnel = At<uint16_t>(kTunnel);
  const uint16_t* disc = At<uint16_t>(kDisc);
  uint32_t w = 0;  // low byte of the previous pixel's nebula sum; 0 before the first pixel
  for (uint32_t p = 0; p < kPixels; ++p) {
    const uint32_t e = tunnel[p];
    const uint32_t m = static_cast<uint16_t>(e + warp[w << 8 | (e & 0xFFu)]);
    const uint32_t n = nebula[disc[p]];
    w = n & 0xFFu;
    fb[p] = clamp[n + marble[m]];
  }
}

#if HORIZON_FORMS_I386
// The same for the i486, 32 pixels a turn. Seven registers: ebx points at the
// arena and reaches every table and map by a fixed offset, the picture too
// (which must be the arena's FrameBuffer; any other goes to the loop above);
// edi counts the pixels' bytes up to 0, esi points at the frame's nebula sums
// (phase added), ebp holds a disc entry, eax the map entry, ecx the sum, edx
// the warp's index: the left neighbour's byte in dh, u in dl. ebp is kept by
// hand (only as an index, so that the stack segment never comes in). Each
// pixel's last two steps come after the next one's first, and no register is
// an address right after it was written (a 486 waits a cycle for that).
void DrawTitleTunnelSumsI386(uint16_t* fb) {
  if (fb != framework::gArena.FrameBuffer) return DrawTitleTunnelSums(fb);
  FillWarps();
  const uint8_t* nebula = At<uint8_t>(kNebulaSums + 4u * PhaseWord());
  int32_t i = -2 * static_cast<int32_t>(kPixels);
  constexpr uint32_t kEnd = 2 * kPixels;  // the maps and the picture from their ends
#define HORIZON_SUMS_ENTRY(k) "movzwl %c[tun]+" #k "(%%ebx,%%edi), %%eax\n\t"
#define HORIZON_SUMS_SUM(k)                                    \
  "movzwl %c[disc]+" #k "(%%ebx,%%edi), %%ebp\n\t"             \
  "movb %%al, %%dl\n\t"                                        \
  "movl (%%esi,%%ebp,4), %%ecx\n\t"                            \
  "addw %c[warp](%%ebx,%%edx,2), %%ax\n\t"                     \
  "movb %%cl, %%dh\n\t"                                        \
  "addl %c[mar](%%ebx,%%eax,4), %%ecx\n\t"
#define HORIZON_SUMS_STORE(k)                                  \
  "movw %c[clamp](%%ebx,%%ecx,2), %%cx\n\t"                    \
  "movw %%cx, %c[fb]+" #k "(%%ebx,%%edi)\n\t"
#define HORIZON_SUMS_PIXEL(k, next) HORIZON_SUMS_SUM(k) HORIZON_SUMS_ENTRY(next) HORIZON_SUMS_STORE(k)
#define HORIZON_SUMS_EIGHT(k)                                                                       \
  HORIZON_SUMS_PIXEL(k, k + 2) HORIZON_SUMS_PIXEL(k + 2, k + 4) HORIZON_SUMS_PIXEL(k + 4, k + 6)    \
  HORIZON_SUMS_PIXEL(k + 6, k + 8) HORIZON_SUMS_PIXEL(k + 8, k + 10) HORIZON_SUMS_PIXEL(k + 10, k + 12) \
  HORIZON_SUMS_PIXEL(k + 12, k + 14) HORIZON_SUMS_PIXEL(k + 14, k + 16)
  static_assert(kEnd % 64 == 0);
  asm volatile(
      "pushl %%ebp\n\t"
      "xorl %%edx, %%edx\n\t"
      "1:\n\t"
      HORIZON_SUMS_ENTRY(0)
      HORIZON_SUMS_EIGHT(0) HORIZON_SUMS_EIGHT(16) HORIZON_SUMS_EIGHT(32)
      HORIZON_SUMS_PIXEL(48, 50) HORIZON_SUMS_PIXEL(50, 52) HORIZON_SUMS_PIXEL(52, 54) HORIZON_SUMS_PIXEL(54, 56)
      HORIZON_SUMS_PIXEL(56, 58) HORIZON_SUMS_PIXEL(58, 60) HORIZON_SUMS_PIXEL(60, 62)
      HORIZON_SUMS_SUM(62) HORIZON_SUMS_STORE(62)
      "addl $64, %%edi\n\t"
      "jnz 1b\n\t"
      "popl %%ebp"
      : "+D"(i), "+S"(nebula)
      : "b"(framework::gArena.base), [disc] "i"(kDisc + kEnd), [tun] "i"(kTunnel + kEnd),
        [fb] "i"(BufferOffset(Buffer::FrameBuffer) + kEnd), [warp] "i"(kWarp), [mar] "i"(kMarbleSums),
        [clamp] "i"(kClamp)
      : "eax", "ecx", "edx", "cc", "memory");
#undef HORIZON_SUMS_ENTRY
#undef HORIZON_SUMS_SUM
#undef HORIZON_SUMS_STORE
#undef HORIZON_SUMS_PIXEL
#undef HORIZON_SUMS_EIGHT
}
#endif

}  // namespace fast
}  // namespace parts
