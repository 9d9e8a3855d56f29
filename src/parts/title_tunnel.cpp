// PartIndex 6: the title tunnel. A sine-warped marble tunnel added to a turning
// nebula disc, under the banner, then from order 3 the emblem and the
// inverted title; from order 5 the background alone dissolves to black.
#include <cstring>

#include "framework/forms.h"
#include "framework/work_arena.h"
#include "parts/parts.h"
#include "parts/tunnel_cycle.h"
#include "parts/tunnel_parts.h"
#include "precalc/layers.h"
#include "precalc/pixel.h"
#include "precalc/polar_maps.h"
#include "precalc/text.h"
#include "video/overlays.h"
#include "video/transitions.h"

namespace parts {

const char kTitleText[] = "quartz{horizon$";

namespace {

constexpr int kPixels = 320 * 200;
constexpr int kWidth = 320;

uint16_t PhaseWord() { return static_cast<uint16_t>(precalc::PhaseV << 8 | precalc::PhaseU); }

}  // namespace

namespace reference {

void DrawTitleTunnel(uint16_t* fb) {
  const framework::WorkArena& arena = framework::gArena;
  const uint16_t* tunnel = arena.SmallTunnelMap;
  const uint16_t* disc = arena.SmallDiscMap;
  const uint16_t* marble = arena.MarbleTexture;
  const uint16_t* nebula = arena.NebulaTexture;
  const uint16_t phase = PhaseWord();
  uint8_t w = 0;  // blue field of the previous pixel's disc texel; 0 for the first pixel
  for (int p = 0; p < kPixels; ++p) {
    const uint16_t m = tunnel[p];
    const uint8_t u0 = static_cast<uint8_t>(m & 0xFF);
    const uint8_t v = static_cast<uint8_t>((m >> 8) + precalc::Sine63[static_cast<uint8_t>(w + precalc::PhaseU)]);
    const uint8_t u = static_cast<uint8_t>(u0 + precalc::Sine63[static_cast<uint8_t>(u0 + precalc::PhaseV)]);
    const uint16_t a = marble[v << 8 | u];
    const uint16_t b = nebula[static_cast<uint16_t>(disc[p] + phase)];
    w = static_cast<uint8_t>(b & 31);
    fb[p] = precalc::AddSaturate(a, b);
  }
}

}  // namespace reference

namespace fast {
namespace {

// The two warps of a frame as tables to add to a map entry. The row warp
// depends on w alone, the column warp on u alone.
struct Warps {
  // Sine63 term of v, in the high byte, by the low byte of the disc texel
  // (w is its low five bits), so that w needs no mask.
  uint32_t row[256];
  // Warped u minus u, modulo 2^32: added to an entry it replaces u by the
  // warped u and leaves v alone.
  uint32_t column[256];
  void Fill() {
    for (uint32_t x = 0; x < 256; ++x)
      row[x] = static_cast<uint32_t>(static_cast<uint8_t>(precalc::Sine63[static_cast<uint8_t>((x & 31) + precalc::PhaseU)]))
               << 8;
    for (uint32_t u = 0; u < 256; ++u)
      column[u] =
          static_cast<uint8_t>(u + static_cast<uint32_t>(precalc::Sine63[static_cast<uint8_t>(u + precalc::PhaseV)])) - u;
  }
};

}  // namespace

// One pass of pixel pairs for CPUs without a vector unit (the DOS program):
// per pixel a disc texel, a map entry, two table reads for the warps and a
// marble texel; per pair one saturating add on 32 bits and one store.
// Maps and textures are read from the arena's base at fixed offsets, so
// that one register serves them all (the i486 has seven).
namespace {
using framework::Buffer;
using framework::BufferOffset;
constexpr uint32_t kTunnel = BufferOffset(Buffer::SmallMaps);
constexpr uint32_t kDisc = kTunnel + framework::kSmallDiscMapOffset;
constexpr uint32_t kMarble = BufferOffset(Buffer::MarbleTexture);
constexpr uint32_t kNebula = BufferOffset(Buffer::NebulaTexture);
}  // namespace

void DrawTitleTunnelPairs(uint16_t* fb) {
  const uint8_t* base = framework::gArena.base;
  auto word = [base](uint32_t offset) {
    uint16_t v;
    std::memcpy(&v, base + offset, sizeof v);
    return static_cast<uint32_t>(v);
  };
  const uint16_t phase = PhaseWord();
  Warps warps;
  warps.Fill();
  const uint32_t* rowWarp = warps.row;
  const uint32_t* columnWarp = warps.column;

  uint32_t w = 0;  // low byte of the previous pixel's disc texel; 0 before the first pixel
  for (uint32_t p = 0; p < kPixels; p += 2) {
    const uint32_t b0 = word(kNebula + 2 * static_cast<uint16_t>(word(kDisc + 2 * p) + phase));
    const uint32_t b1 = word(kNebula + 2 * static_cast<uint16_t>(word(kDisc + 2 * p + 2) + phase));
    const uint32_t e0 = word(kTunnel + 2 * p), e1 = word(kTunnel + 2 * p + 2);
    const uint32_t a0 = word(kMarble + 2 * static_cast<uint16_t>(e0 + columnWarp[e0 & 0xFFu] + rowWarp[w]));
    const uint32_t a1 = word(kMarble + 2 * static_cast<uint16_t>(e1 + columnWarp[e1 & 0xFFu] + rowWarp[b0 & 0xFFu]));
    w = b1 & 0xFFu;
    const uint32_t pair = precalc::AddSaturatePair(a0 | a1 << 16, b0 | b1 << 16);
    std::memcpy(fb + p, &pair, sizeof pair);
  }
}

#if HORIZON_FORMS_I386
void DrawTitleTunnelPairsI386(uint16_t* fb) {
  const uint8_t* base = framework::gArena.base;
  const uint16_t phase = PhaseWord();
  // The pairs above, written out for the i486: the compiler's allocation of
  // their loop spills the phase, w and the low sum and zero-extends every
  // texel by two instructions, some 67 a pair against 50 here. Six registers:
  // the arena's base, one index counting the pairs' bytes up to zero, the
  // pair of disc texels (b), the pair of marble texels (a) and two more; the
  // warp tables lie at fixed addresses, the previous pair of disc texels (its
  // byte 2 is w's byte for the next pair's first pixel) and the picture's end
  // in memory. The saturating add is AddSaturatePair on those four.
  static Warps warps;  // no constructor: a plain static, no guard
  warps.Fill();
  const uint32_t phase32 = phase;
  uint32_t last = 0;  // w = 0 before the frame's first pixel
  uint8_t* const fbEnd = reinterpret_cast<uint8_t*>(fb + kPixels);
  int32_t i = -2 * kPixels;
  uint32_t a, b, x, y;
  asm volatile(
      "1:\n\t"
      "movl %[phase], %[a]\n\t"
      "addw %c[disc2](%[base],%[i]), %w[a]\n\t"
      "movzwl %c[neb](%[base],%[a],2), %[b]\n\t"
      "shll $16, %[b]\n\t"
      "movl %[phase], %[a]\n\t"
      "addw %c[disc](%[base],%[i]), %w[a]\n\t"
      "movw %c[neb](%[base],%[a],2), %w[b]\n\t"
      "movzbl %c[tun](%[base],%[i]), %[x]\n\t"
      "movl %c[col](,%[x],4), %[x]\n\t"
      "movzbl 2+%[last], %[y]\n\t"
      "addl %c[row](,%[y],4), %[x]\n\t"
      "addw %c[tun](%[base],%[i]), %w[x]\n\t"
      "movzwl %w[x], %[x]\n\t"
      "movzwl %c[mar](%[base],%[x],2), %[a]\n\t"
      "movzbl %c[tun2](%[base],%[i]), %[x]\n\t"
      "movl %c[col](,%[x],4), %[x]\n\t"
      "movzbl %b[b], %[y]\n\t"
      "addl %c[row](,%[y],4), %[x]\n\t"
      "addw %c[tun2](%[base],%[i]), %w[x]\n\t"
      "movzwl %w[x], %[x]\n\t"
      "movzwl %c[mar](%[base],%[x],2), %[x]\n\t"
      "shll $16, %[x]\n\t"
      "orl %[x], %[a]\n\t"
      "movl %[b], %[last]\n\t"
      HORIZON_ADD_SATURATE_PAIR_I386
      "movl %[fbEnd], %[a]\n\t"
      "movl %[x], (%[a],%[i])\n\t"
      "addl $4, %[i]\n\t"
      "jnz 1b"
      : [i] "+r"(i), [a] "=&r"(a), [b] "=&q"(b), [x] "=&r"(x), [y] "=&r"(y), [last] "+m"(last)
      : [base] "r"(base), [phase] "m"(phase32), [fbEnd] "m"(fbEnd), [disc] "i"(kDisc + 2 * kPixels),
        [disc2] "i"(kDisc + 2 * kPixels + 2), [tun] "i"(kTunnel + 2 * kPixels), [tun2] "i"(kTunnel + 2 * kPixels + 2),
        [neb] "i"(kNebula), [mar] "i"(kMarble), [col] "i"(warps.column), [row] "i"(warps.row)
      : "cc", "memory");
}
#endif

// As the layers: in strips of columns, so that the marble texels of a row
// are still cached for the next (the warp by w scatters them over some 50
// texture rows around each pixel's own).
constexpr int kStrip = 64;

void DrawTitleTunnelStrips(uint16_t* fb) {
  const framework::WorkArena& arena = framework::gArena;
  const uint16_t* tunnel = arena.SmallTunnelMap;
  const uint16_t* disc = arena.SmallDiscMap;
  const uint16_t* marble = arena.MarbleTexture;
  const uint16_t* nebula = arena.NebulaTexture;
  const uint16_t phase = PhaseWord();
  Warps warps;
  warps.Fill();
  const uint32_t* rowWarp = warps.row;
  const uint32_t* columnWarp = warps.column;

  // The disc texels do not depend on the warp: gather those of a strip's row
  // first, after the texel of the pixel before it (w of the strip's first
  // pixel; none before the frame's first pixel, whose w is 0).
  for (int c0 = 0; c0 < kWidth; c0 += kStrip) {
    for (int first = c0; first < kPixels; first += kWidth) {
      const uint16_t* m = tunnel + first;
      uint16_t* p = fb + first;
      uint16_t k[kStrip];
      for (int c = 0; c < kStrip; ++c) k[c] = static_cast<uint16_t>(disc[first + c] + phase);
      uint16_t b[kStrip + 1];
      b[0] = first == 0 ? 0 : nebula[static_cast<uint16_t>(disc[first - 1] + phase)];
      for (int c = 0; c < kStrip; ++c) b[c + 1] = nebula[k[c]];
      // (e + columnWarp) is the entry with u warped; adding the row term and
      // keeping 16 bits warps v modulo 256. Unrolled: the count and the test
      // were a fifth of the loop's instructions.
#pragma GCC unroll 4
      for (int c = 0; c < kStrip; ++c) {
        const uint32_t e = m[c];
        p[c] = marble[static_cast<uint16_t>(e + columnWarp[e & 0xFFu] + rowWarp[b[c] & 0xFFu])];
      }
      precalc::fast::AddSaturateRow(p, b + 1, kStrip);
    }
  }
}

// The strips lean on the compiler's 16-byte lanes for the saturating add;
// without a vector unit (the i486 of the DOS program) the sums cost least
// (the pairs, which need no tables, half again as many instructions).
// AVX-512 with byte permutes takes the warps 32 pixels at a time; wasm's
// simd128 reads the texels straight into its lanes.
constexpr framework::Form<TitleTunnelLoop> kTitleTunnelForms[] = {
    {"reference", framework::Tier::Reference, reference::DrawTitleTunnel},
    {"strips", framework::Tier::Portable, DrawTitleTunnelStrips},
#if HORIZON_FORMS_I386
    {"sums, i486 assembly", framework::Tier::I386, DrawTitleTunnelSumsI386},
#endif
    {"sums", framework::Tier::I386, DrawTitleTunnelSums},
#if HORIZON_FORMS_I386
    {"pairs, i486 assembly", framework::Tier::I386, DrawTitleTunnelPairsI386},
#endif
    {"pairs", framework::Tier::I386, DrawTitleTunnelPairs},
#if HORIZON_FORMS_X86_64
    {"strips, AVX-512", framework::Tier::Wide, DrawTitleTunnelWide},
#endif
#if HORIZON_FORMS_WASM
    {"strips, wasm simd128", framework::Tier::Wasm, DrawTitleTunnelWasm},
#endif
};

}  // namespace fast

framework::Forms<TitleTunnelLoop> TitleTunnelForms() { return framework::FormsOf(fast::kTitleTunnelForms); }

void DrawTitleTunnel() {
  framework::ChosenOf<fast::kTitleTunnelForms>()(framework::gArena.FrameBuffer);
}

void RunTitleTunnel(TunnelCycle& cycle) {
  fast::PrepareTitleTunnelSums();  // before the part's clock starts
  const fast::TitleSprites sprites = fast::FindTitleSprites();
  cycle.Start(true);

  // Showing: banner, then from order 3 the emblem and the inverted title.
  for (;;) {
    DrawTitleTunnel();
    if (BannerFlag != 0) {
      video::OverlayRuns(sprites.band);
    } else {
      video::OverlayRuns(sprites.square);
      precalc::TextX = kTitleTextX;
      precalc::TextY = kTitleTextY;
      precalc::TextString = kTitleText;
      precalc::DrawTextInverted();
    }
    AdvancePhases(cycle.Wait(kTitleDivisor));
    const uint8_t order = OrderOf(cycle.Position());
    if (order >= kEmblemOrder) BannerFlag = 0;
    if (order >= kTitleEndOrder) break;  // this frame is not presented
    cycle.Present();
  }

  // Closing: the background alone, the threshold driven here by 11 per step.
  // The closing pixel count is left as it stands.
  video::CloseThreshold = 0;
  for (;;) {
    DrawTitleTunnel();
    video::DissolveOut();
    const uint32_t steps = cycle.Wait(kTitleDivisor);
    AdvancePhases(steps);
    video::CloseThreshold += TitleCloseStep(steps);
    if (video::CloseThreshold >= video::kDissolveDone) return;  // not presented
    cycle.Present();
  }
}

void TitleTunnel() { RunTitleTunnel(RealCycle()); }

}  // namespace parts
