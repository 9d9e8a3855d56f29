#include "parts/depth_glow.h"

#include <cstring>

#include "engine3d/fixed.h"
#include "engine3d/rasteriser.h"
#include "engine3d/scene.h"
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
void BuildFadeTableFast() {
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

// The level is read only for the pixels it changes: a black pixel stays black.
void DepthGlowFast() {
  uint16_t* f = gArena.FrameBuffer;
  const int32_t offset = engine3d::DepthOffset;
  for (int32_t p = 0; p < kPixels; ++p) {
    const uint16_t c = f[p];
    if (c != 0) f[p] = Fade(GlowLevel(p, offset), c);
  }
}

void DepthGlowOpeningFast() {
  uint16_t* f = gArena.FrameBuffer;
  const uint8_t* map = gArena.DissolveMap;
  const uint8_t threshold = GlowOpenThreshold;
  const int32_t offset = engine3d::DepthOffset;
  for (int32_t p = 0; p < kPixels; ++p) {
    const uint16_t c = f[p];
    if (c == 0) continue;
    f[p] = map[p] > threshold ? 0 : Fade(GlowLevel(p, offset), c);
  }
}

#ifdef HORIZON_REFERENCE
void BuildFadeTable() { BuildFadeTableReference(); }
void DepthGlow() { DepthGlowReference(); }
void DepthGlowOpening() { DepthGlowOpeningReference(); }
#else
void BuildFadeTable() { BuildFadeTableFast(); }
void DepthGlow() { DepthGlowFast(); }
void DepthGlowOpening() { DepthGlowOpeningFast(); }
#endif

}  // namespace parts
