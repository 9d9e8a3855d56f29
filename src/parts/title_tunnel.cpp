// PartIndex 6: the title tunnel. A sine-warped marble tunnel added to a turning
// nebula disc, under the banner, then from order 3 the emblem and the
// inverted title; from order 5 the background alone dissolves to black.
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

// As the layers: in strips of columns, so that the marble texels of a row
// are still cached for the next (the warp by w scatters them over some 50
// texture rows around each pixel's own).
constexpr int kStrip = 64;

void DrawTitleTunnel(uint16_t* fb) {
  const framework::WorkArena& arena = framework::gArena;
  const uint16_t* tunnel = arena.SmallTunnelMap;
  const uint16_t* disc = arena.SmallDiscMap;
  const uint16_t* marble = arena.MarbleTexture;
  const uint16_t* nebula = arena.NebulaTexture;
  const uint16_t phase = PhaseWord();
  // The row warp depends on w alone (32 values), the column warp on u alone.
  uint32_t rowWarp[32];  // Sine63 term of v, in the high byte
  for (uint32_t w = 0; w < 32; ++w)
    rowWarp[w] = static_cast<uint32_t>(static_cast<uint8_t>(precalc::Sine63[static_cast<uint8_t>(w + precalc::PhaseU)]))
                 << 8;
  // Warped u minus u, modulo 2^32: added to an entry it replaces u by the
  // warped u and leaves v alone.
  uint32_t columnWarp[256];
  for (uint32_t u = 0; u < 256; ++u)
    columnWarp[u] =
        static_cast<uint8_t>(u + static_cast<uint32_t>(precalc::Sine63[static_cast<uint8_t>(u + precalc::PhaseV)])) - u;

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
      // keeping 16 bits warps v modulo 256.
      for (int c = 0; c < kStrip; ++c) {
        const uint32_t e = m[c];
        p[c] = marble[static_cast<uint16_t>(e + columnWarp[e & 0xFFu] + rowWarp[b[c] & 31u])];
      }
      precalc::fast::AddSaturateRow(p, b + 1, kStrip);
    }
  }
}

}  // namespace fast

#if defined(HORIZON_REFERENCE)
namespace impl = reference;
#else
namespace impl = fast;
#endif

void DrawTitleTunnel() { impl::DrawTitleTunnel(framework::gArena.FrameBuffer); }

void RunTitleTunnel(TunnelCycle& cycle) {
  cycle.Start(true);

  // Showing: banner, then from order 3 the emblem and the inverted title.
  for (;;) {
    DrawTitleTunnel();
    if (BannerFlag != 0) {
      video::OverlayBand();
    } else {
      video::OverlaySquare();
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
