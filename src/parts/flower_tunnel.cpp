// PartIndex 8: the flower tunnel. A four-lobed tunnel from FlowerTable whose centre
// bounces over the screen and whose texture scrolls through the run of
// texture buffers, with a swaying marble tunnel added on top.
#include <algorithm>
#include <cstring>

#include "framework/frame.h"
#include "framework/work_arena.h"
#include "parts/flower_table.h"
#include "parts/parts.h"
#include "parts/tunnel_cycle.h"
#include "parts/tunnel_parts.h"
#include "precalc/layer_sums.h"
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
#if HORIZON_FORMS_WASM
    {"row pointer, wasm simd128", framework::Tier::Wasm, fast::DrawFlowerTunnelWasm},
#endif
};
}  // namespace

framework::Forms<FlowerTunnelLoop> FlowerTunnelForms() { return framework::FormsOf(kFlowerTunnelForms); }

namespace fast {
namespace {

// The window's first entry.
const uint32_t* Entries(const uint32_t* table, int32_t wx, int32_t wy) {
  return table + kFlowerColumns * (kTopRow - wy) + (kLeftColumn - wx);
}

uint16_t PhaseWord() { return static_cast<uint16_t>(precalc::PhaseV << 8 | precalc::PhaseU); }

// The two loops one after the other, as the part drew them.
void DrawFlowerThenMarble(uint16_t* fb, const uint32_t* table, const uint8_t* textures, int32_t wx, int32_t wy,
                          uint32_t s, const uint16_t* map, const uint16_t* marble) {
  framework::ChosenOf<kFlowerTunnelForms>()(fb, table, textures, wx, wy, s);
  precalc::DrawLayers({.addedMap = map, .addedTexture = marble});
}

// Each pixel the clamped sum of the flower texel's and the marble texel's
// spread values (the run's spread copy read at the scroll and entry), in one
// pass: the flower's pixel is never stored and read back. Where the tables
// are not laid out for this run and marble, or the picture is another than
// the layers draw on, the two loops.
void DrawFlowerWithMarbleSums(uint16_t* fb, const uint32_t* table, const uint8_t* textures, int32_t wx, int32_t wy,
                              uint32_t s, const uint16_t* map, const uint16_t* marble) {
  const uint8_t* tables = precalc::LayerSumTables();
  const uint32_t* run = precalc::SpreadRun(textures);
  if (!tables || !run || marble != precalc::SpreadMarble() || fb != framework::gArena.FrameBuffer)
    return DrawFlowerThenMarble(fb, table, textures, wx, wy, s, map, marble);
  const uint16_t* clamp = reinterpret_cast<const uint16_t*>(tables);
  const uint32_t* marbles = reinterpret_cast<const uint32_t*>(tables + precalc::kLayerMarbleSumsOffset);
  const uint32_t* scrolled = run + s / 2;  // the texel at byte offset s
  const uint32_t* entries = Entries(table, wx, wy);
  const uint16_t phase = PhaseWord();
  for (int r = 0; r < kHeight; ++r, entries += kFlowerColumns, fb += kWidth, map += 640)
    for (int c = 0; c < kWidth; ++c)
      fb[c] = clamp[scrolled[(entries[c] & kEntryMask) / 2] + marbles[static_cast<uint16_t>(map[c] + phase)]];
}

#if HORIZON_FORMS_I386
// The same in i486 assembly, seven instructions a pixel (eight below the
// table's first 400 rows), sixteen pixels a pass. Seven registers: the
// picture's pointer, the window's indices (or entries) less it and the
// marble's map row less it (each address one register and the picture's
// pointer, the entries' scaled by two), the run's spread copy at the
// scroll, the tables' base, and two for the sum. The phase word, the row's
// end and the picture's lie in memory.
void DrawFlowerWithMarbleSumsI386(uint16_t* fb, const uint32_t* table, const uint8_t* textures, int32_t wx,
                                  int32_t wy, uint32_t s, const uint16_t* map, const uint16_t* marble) {
  const uint8_t* tables = precalc::LayerSumTables();
  const uint32_t* run = precalc::SpreadRun(textures);
  const uint16_t* indices = precalc::FlowerIndices(table);
  if (!tables || !run || !indices || marble != precalc::SpreadMarble() || fb != framework::gArena.FrameBuffer)
    return DrawFlowerThenMarble(fb, table, textures, wx, wy, s, map, marble);
  uint8_t* p = reinterpret_cast<uint8_t*>(fb);
  // The rows whose entries lie in the table's first 400 rows read the
  // indices (one 16-bit read, no mask); the rows below, the table itself.
  const int32_t indexed = std::min(kHeight, static_cast<int>(precalc::kFlowerIndexEntries / kFlowerColumns) - (kTopRow - wy));
  const uint8_t* end = p + 2 * kWidth * indexed;
  const uint8_t* rowEnd = p + 2 * kWidth;
  const uint32_t* const entries = Entries(table, wx, wy);
  uintptr_t indicesLess = reinterpret_cast<uintptr_t>(indices + (entries - table)) - reinterpret_cast<uintptr_t>(p);
  uintptr_t mapLess = reinterpret_cast<uintptr_t>(map) - reinterpret_cast<uintptr_t>(p);
  const uint32_t phase = PhaseWord();
  uint32_t x, y;
#define HORIZON_INDEXED_PIXEL(k)                              \
  "movzwl " #k "(%[ent],%[p]), %[y]\n\t"                     \
  "movl %[phase], %[x]\n\t"                                  \
  "addw " #k "(%[map],%[p]), %w[x]\n\t"                      \
  "movl %c[marbles](%[t],%[x],4), %[x]\n\t"                  \
  "addl (%[run],%[y],4), %[x]\n\t"                           \
  "movw (%[t],%[x],2), %w[x]\n\t"                            \
  "movw %w[x], " #k "(%[p])\n\t"
  if (indexed > 0)
    asm volatile(
        "1:\n\t"
        HORIZON_SIXTEEN_PIXELS_I386(HORIZON_INDEXED_PIXEL)
        HORIZON_PICTURE_PASS_END_I386(32, "addl $640, %[ent]\n\t")
        : [p] "+r"(p), [ent] "+r"(indicesLess), [map] "+r"(mapLess), [rowEnd] "+m"(rowEnd), [x] "=&r"(x), [y] "=&r"(y)
        : [run] "r"(run + s / 2), [t] "r"(tables), [phase] "m"(phase), [end] "m"(end),
          [marbles] "i"(precalc::kLayerMarbleSumsOffset)
        : "cc", "memory");
#undef HORIZON_INDEXED_PIXEL
  if (indexed >= kHeight) return;
  end = reinterpret_cast<uint8_t*>(fb) + 2 * kWidth * kHeight;
  uintptr_t entriesLess = reinterpret_cast<uintptr_t>(entries + kFlowerColumns * std::max(indexed, 0)) -
                          2 * reinterpret_cast<uintptr_t>(p);
#define HORIZON_FLOWER_PIXEL(k)                               \
  "movl 2*" #k "(%[ent],%[p],2), %[y]\n\t"                   \
  "andl %[mask], %[y]\n\t"                                   \
  "movl %[phase], %[x]\n\t"                                  \
  "addw " #k "(%[map],%[p]), %w[x]\n\t"                      \
  "movl %c[marbles](%[t],%[x],4), %[x]\n\t"                  \
  "addl (%[run],%[y],2), %[x]\n\t"                           \
  "movw (%[t],%[x],2), %w[x]\n\t"                            \
  "movw %w[x], " #k "(%[p])\n\t"
  asm volatile(
      "1:\n\t"
      HORIZON_SIXTEEN_PIXELS_I386(HORIZON_FLOWER_PIXEL)
      HORIZON_PICTURE_PASS_END_I386(32, "addl $1280, %[ent]\n\t")
      : [p] "+r"(p), [ent] "+r"(entriesLess), [map] "+r"(mapLess), [rowEnd] "+m"(rowEnd), [x] "=&r"(x), [y] "=&r"(y)
      : [run] "r"(run + s / 2), [t] "r"(tables), [mask] "i"(kEntryMask), [phase] "m"(phase), [end] "m"(end),
        [marbles] "i"(precalc::kLayerMarbleSumsOffset)
      : "cc", "memory");
#undef HORIZON_FLOWER_PIXEL
}
#endif

}  // namespace
}  // namespace fast

namespace {
void ReferenceFlowerThenMarble(uint16_t* fb, const uint32_t* table, const uint8_t* textures, int32_t wx, int32_t wy,
                               uint32_t s, const uint16_t* map, const uint16_t* marble) {
  reference::DrawFlowerTunnel(fb, table, textures, wx, wy, s);
  precalc::reference::ScrolledLayer(map, marble);
}
constexpr framework::Form<FlowerMarbleLoop> kFlowerMarbleForms[] = {
    {"reference", framework::Tier::Reference, ReferenceFlowerThenMarble},
    {"two loops", framework::Tier::Portable, fast::DrawFlowerThenMarble},
#if HORIZON_FORMS_I386
    {"sums, i486 assembly", framework::Tier::I386, fast::DrawFlowerWithMarbleSumsI386},
#endif
    {"sums", framework::Tier::I386, fast::DrawFlowerWithMarbleSums},
};
}  // namespace

framework::Forms<FlowerMarbleLoop> FlowerMarbleForms() { return framework::FormsOf(kFlowerMarbleForms); }

void DrawFlowerTunnel() {
  const framework::WorkArena& arena = framework::gArena;
  FlowerView& v = gFlowerView;
  framework::ChosenOf<kFlowerTunnelForms>()(arena.FrameBuffer, arena.FlowerTable,
                                            reinterpret_cast<const uint8_t*>(arena.NebulaTexture), v.wx, v.wy, v.s);
  v.s = (v.s + kFlowerScrollStep) & kFlowerScrollMask;  // per frame, whatever FrameStep is
}

void DrawFlowerTunnelWithMarble() {
  const framework::WorkArena& arena = framework::gArena;
  FlowerView& v = gFlowerView;
  const uint16_t* map = arena.LargeTunnelMap + 640 * precalc::ViewY + 2 * precalc::ViewX;
  framework::ChosenOf<kFlowerMarbleForms>()(arena.FrameBuffer, arena.FlowerTable,
                                            reinterpret_cast<const uint8_t*>(arena.NebulaTexture), v.wx, v.wy, v.s,
                                            map, arena.MarbleTexture);
  v.s = (v.s + kFlowerScrollStep) & kFlowerScrollMask;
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
    DrawFlowerTunnelWithMarble();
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
