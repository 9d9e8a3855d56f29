// PartIndex 8: the flower tunnel. A four-lobed tunnel from FlowerTable whose centre
// bounces over the screen and whose texture scrolls through the run of
// texture buffers, with a swaying marble tunnel added on top.
#include <cstring>

#include "framework/frame.h"
#include "framework/work_arena.h"
#include "parts/flower_table.h"
#include "parts/parts.h"
#include "parts/tunnel_cycle.h"
#include "parts/tunnel_parts.h"
#include "precalc/layers.h"
#include "video/transitions.h"

namespace parts {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int32_t kLimitX = 320;  // wx runs over 0..320
constexpr int32_t kLimitY = 200;  // wy runs over 0..200
// Window position (0, 0) reads table row 280 - wy, column 319 - wx.
constexpr int32_t kTopRow = 280;
constexpr int32_t kLeftColumn = 319;
// Entries are byte offsets of texels in one 256x256 texture: 2 * (A + 256 * D)
// is even and below 131072. A table overwritten by a later part could hold
// anything; the mask keeps every read inside the texture run regardless.
constexpr uint32_t kEntryMask = 0x1FFFE;

inline uint16_t Texel(const uint8_t* textures, uint32_t offset) {
  uint16_t v;
  std::memcpy(&v, textures + offset, sizeof v);
  return v;
}

}  // namespace

void BounceView(FlowerView& view) {
  view.wx += view.dx;
  if (view.wx >= kLimitX) view.dx = -view.dx;
  if (view.wx <= 0) view.dx = -view.dx;
  view.wy += view.dy;
  if (view.wy >= kLimitY) view.dy = -view.dy;
  if (view.wy <= 0) view.dy = -view.dy;
}

namespace reference {

void DrawFlowerTunnel(uint16_t* fb, const uint32_t* table, const uint8_t* textures, int32_t wx, int32_t wy,
                      uint32_t s) {
  for (int r = 0; r < kHeight; ++r) {
    for (int c = 0; c < kWidth; ++c) {
      // With wx = 320 the column of c = 0 is -1: the last entry of the row above.
      const int32_t e = kFlowerColumns * (kTopRow + r - wy) + (kLeftColumn + c - wx);
      fb[kWidth * r + c] = Texel(textures, (table[e] & kEntryMask) + s);
    }
  }
}

}  // namespace reference

namespace fast {

// One entry per 32-bit read and one 16-bit store per pixel, four per pass.
// Packing two texels for one 32-bit store costs more instructions than the
// second store, on the i486 (where a 64-bit read of two entries is two reads
// and two registers) and on x86-64 alike.
void DrawFlowerTunnel(uint16_t* fb, const uint32_t* table, const uint8_t* textures, int32_t wx, int32_t wy,
                      uint32_t s) {
  const uint8_t* base = textures + s;
  const uint32_t* entries = table + kFlowerColumns * (kTopRow - wy) + (kLeftColumn - wx);
  for (int r = 0; r < kHeight; ++r, entries += kFlowerColumns, fb += kWidth)
    for (int c = 0; c < kWidth; c += 4) {
      fb[c] = Texel(base, entries[c] & kEntryMask);
      fb[c + 1] = Texel(base, entries[c + 1] & kEntryMask);
      fb[c + 2] = Texel(base, entries[c + 2] & kEntryMask);
      fb[c + 3] = Texel(base, entries[c + 3] & kEntryMask);
    }
}

}  // namespace fast

namespace {
constexpr framework::Form<FlowerTunnelLoop> kFlowerTunnelForms[] = {
    {"reference", framework::Tier::Reference, reference::DrawFlowerTunnel},
    {"row pointer", framework::Tier::Portable, fast::DrawFlowerTunnel},
};
}  // namespace

framework::Forms<FlowerTunnelLoop> FlowerTunnelForms() { return framework::FormsOf(kFlowerTunnelForms); }

void DrawFlowerTunnel() {
  const framework::WorkArena& arena = framework::gArena;
  FlowerView& v = gFlowerView;
  framework::ChosenOf<kFlowerTunnelForms>()(arena.FrameBuffer, arena.FlowerTable,
                                            reinterpret_cast<const uint8_t*>(arena.NebulaTexture), v.wx, v.wy, v.s);
  v.s = (v.s + kFlowerScrollStep) & kFlowerScrollMask;  // per frame, whatever FrameStep is
}

void RunFlowerTunnel(TunnelCycle& cycle) {
  cycle.Start(false);  // the first FrameStep counts from the previous part's last frame
  uint32_t t = 0;
  video::DissolveReset();
  video::OpenPixelCount = 64000;
  video::ClosePixelCount = 64000;

  for (;;) {
    precalc::ViewX = SwaySin(t, 23.0) + 85;
    precalc::ViewY = SwayCos(t, 13.0) + 100;
    DrawFlowerTunnel();
    precalc::AddTunnelLayer(framework::gArena.MarbleTexture);
    video::DissolveApply();
    const uint32_t steps = cycle.Wait(kFlowerDivisor);
    t += steps;
    AdvancePhases(steps);
    for (uint32_t i = 0; i < steps; ++i) BounceView(gFlowerView);
    video::DissolveAdvance();
    cycle.Present();
    if (OrderOf(cycle.Position()) >= framework::PartIndex) video::DissolveClosing = 1;
  }
}

void FlowerTunnel() { RunFlowerTunnel(RealCycle()); }

}  // namespace parts
