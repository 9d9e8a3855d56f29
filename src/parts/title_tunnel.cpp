// Part 6: the title tunnel. A sine-warped marble tunnel added to a turning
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
  uint8_t columnOf[256];  // warped u for every u
  for (int u = 0; u < 256; ++u)
    columnOf[u] = static_cast<uint8_t>(u + precalc::Sine63[static_cast<uint8_t>(u + precalc::PhaseV)]);

  // The disc texels do not depend on the warp: gather a row of them first,
  // then every pixel finds its w in the row (or the carry from the row above).
  uint16_t b[kWidth + 1];
  b[0] = 0;  // w of the first pixel of the frame
  for (int row = 0; row < kPixels; row += kWidth) {
    const uint16_t* m = tunnel + row;
    const uint16_t* k = disc + row;
    uint16_t* p = fb + row;
    for (int c = 0; c < kWidth; ++c) b[c + 1] = nebula[static_cast<uint16_t>(k[c] + phase)];
    uint16_t a[kWidth];
    for (int c = 0; c < kWidth; ++c) {
      const uint32_t e = m[c];
      a[c] = marble[((e + rowWarp[b[c] & 31u]) & 0xFF00u) | columnOf[e & 0xFFu]];
    }
    for (int c = 0; c < kWidth; ++c) {
      const uint16_t x = a[c], y = b[c + 1];
      uint16_t red = static_cast<uint16_t>((x >> 11) + (y >> 11));
      uint16_t green = static_cast<uint16_t>(((x >> 5) & 63) + ((y >> 5) & 63));
      uint16_t blue = static_cast<uint16_t>((x & 31) + (y & 31));
      red = red < 31 ? red : 31;
      green = green < 63 ? green : 63;
      blue = blue < 31 ? blue : 31;
      p[c] = static_cast<uint16_t>((red << 11) | (green << 5) | blue);
    }
    b[0] = b[kWidth];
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
