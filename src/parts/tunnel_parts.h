// State and inner loops of the tunnel parts (title, word, flower, stacked,
// twin), shared with their tests, tools and benchmark.
#pragma once
#include <cstdint>

#include "framework/forms.h"
#include "video/overlays.h"

namespace parts {

// --- pacing: MusicClock counts per animation step ---
inline constexpr uint32_t kTitleDivisor = 26214;
inline constexpr uint32_t kWordDivisor = 32263;
inline constexpr uint32_t kFlowerDivisor = 23301;
inline constexpr uint32_t kStackedDivisor = 24672;
inline constexpr uint32_t kTwinDivisor = 27962;

// PhaseU by steps, PhaseV by 2 * steps, both mod 256.
void AdvancePhases(uint32_t steps);

// The Lissajous sway: round(73 * sin(t / period)) and round(73 * cos(t / period)),
// t a 32-bit step count taken as radians over the period, rounded to nearest
// with ties to even.
int32_t SwaySin(uint32_t t, double period);
int32_t SwayCos(uint32_t t, double period);
// floor(v / 2), as the viewpoints that move against a sway take it.
constexpr int32_t FloorHalf(int32_t v) { return v >> 1; }

// --- title tunnel ---
inline uint8_t BannerFlag = 1;            // nonzero: the banner shows; cleared once for all
extern const char kTitleText[];           // "quartz{horizon$"
inline constexpr int32_t kTitleTextX = 39;
inline constexpr int32_t kTitleTextY = 160;
inline constexpr uint8_t kEmblemOrder = 3;  // from this order on: emblem and title
inline constexpr uint8_t kTitleEndOrder = 5;

// MarbleTexture through SmallTunnelMap, warped by Sine63 with the blue field
// of the left neighbour's disc texel, added to NebulaTexture through
// SmallDiscMap scrolled by the phase word; rows 0..199 of FrameBuffer.
void DrawTitleTunnel();
// The background loop's forms (fb: the 320x200 picture), for its test and benchmark.
using TitleTunnelLoop = void(uint16_t* fb);
framework::Forms<TitleTunnelLoop> TitleTunnelForms();
// The closing threshold grows by this much per frame: (11 * steps) mod 256.
constexpr uint32_t TitleCloseStep(uint32_t steps) { return (11u * steps) & 0xFFu; }

// --- word tunnel ---
inline constexpr int32_t kWordX = 130;
inline constexpr int32_t kWordY = 130;
inline constexpr int kWordFrames = 11;  // frames each word is shown

// --- flower tunnel ---
struct FlowerView {
  int32_t wx = 160, wy = 100;  // window origin in the table, 0..320 and 0..200
  int32_t dx = 1, dy = 1;      // its velocity, one table entry per step
  uint32_t s = 0;              // scroll: byte offset, multiple of 4, below 262144
};
inline FlowerView gFlowerView;  // never reset: part 8 is its only user
inline constexpr uint32_t kFlowerScrollStep = 516;     // one texture row and two columns per frame
inline constexpr uint32_t kFlowerScrollMask = 0x3FFFC;

// One step of the window origin, turning back at the limits.
void BounceView(FlowerView& view);
// FlowerTable through the window at (wx, wy), texels from the run of texture
// buffers from NebulaTexture on, shifted by s; then s advances by 516 bytes.
void DrawFlowerTunnel();
// Its loop's forms, for its test and benchmark.
using FlowerTunnelLoop = void(uint16_t* fb, const uint32_t* table, const uint8_t* textures, int32_t wx, int32_t wy,
                              uint32_t s);
framework::Forms<FlowerTunnelLoop> FlowerTunnelForms();
// DrawFlowerTunnel with the marble layer added (precalc::AddTunnelLayer of
// MarbleTexture at the view and phases as they stand), in one pass where
// the layer tables are laid out (precalc/layer_sums.h).
void DrawFlowerTunnelWithMarble();
// Its loop's forms: DrawFlowerTunnel's arguments, then the marble's map
// window and texture.
using FlowerMarbleLoop = void(uint16_t* fb, const uint32_t* table, const uint8_t* textures, int32_t wx, int32_t wy,
                              uint32_t s, const uint16_t* map, const uint16_t* marble);
framework::Forms<FlowerMarbleLoop> FlowerMarbleForms();

// Both builds of the two per-frame loops (tests and benchmark compare them).
// fb is the 320x200 picture; textures the first byte of NebulaTexture's buffer.
namespace reference {
void DrawTitleTunnel(uint16_t* fb);
void DrawFlowerTunnel(uint16_t* fb, const uint32_t* table, const uint8_t* textures, int32_t wx, int32_t wy,
                      uint32_t s);
}  // namespace reference
namespace fast {
// The two warps from per-frame tables, in strips of columns; the disc
// texels of a strip's row gathered ahead of its marble texels, then added
// lane-wise.
void DrawTitleTunnelStrips(uint16_t* fb);
// The same tables in one pass of pixel pairs, added on 32 bits; and the
// same pass written out for the i486.
void DrawTitleTunnelPairs(uint16_t* fb);
#if HORIZON_FORMS_I386
void DrawTitleTunnelPairsI386(uint16_t* fb);
#endif
// From the textures' sums (spread texels, one add and a clamp table per
// pixel), in C++ and for the i486; they read what PrepareTitleTunnelSums
// made of the textures, which the part runs as it starts.
void PrepareTitleTunnelSums();
// The banner's and the emblem's opaque runs, in the arena after the sums.
struct TitleSprites {
  video::SpriteRuns band, square;
};
TitleSprites FindTitleSprites();
void DrawTitleTunnelSums(uint16_t* fb);
#if HORIZON_FORMS_I386
void DrawTitleTunnelSumsI386(uint16_t* fb);
#endif
#if HORIZON_FORMS_X86_64
// The strips 32 pixels to a vector, with AVX-512.
void DrawTitleTunnelWide(uint16_t* fb);
#endif
#if HORIZON_FORMS_WASM
// The strips eight pixels to a vector, with wasm's simd128.
void DrawTitleTunnelWasm(uint16_t* fb);
#endif
// Row by row from a row pointer into the table, one entry per 32-bit read
// and a store per pixel.
void DrawFlowerTunnel(uint16_t* fb, const uint32_t* table, const uint8_t* textures, int32_t wx, int32_t wy,
                      uint32_t s);
#if HORIZON_FORMS_WASM
// The addresses of a row in lanes, its texels read straight into lanes.
void DrawFlowerTunnelWasm(uint16_t* fb, const uint32_t* table, const uint8_t* textures, int32_t wx, int32_t wy,
                          uint32_t s);
#endif
}  // namespace fast

// --- twin tunnel ---
inline constexpr uint8_t kTwinLateOrder = 40;  // from this order on the part waits for row 30
inline constexpr uint8_t kTwinLateRow = 30;
// Whether the twin tunnel starts closing at this song position.
constexpr bool TwinCloses(uint16_t position, uint8_t partIndex) {
  const uint8_t order = static_cast<uint8_t>(position >> 8), row = static_cast<uint8_t>(position & 0xFF);
  return order >= kTwinLateOrder ? row >= kTwinLateRow : order >= partIndex;
}

}  // namespace parts
