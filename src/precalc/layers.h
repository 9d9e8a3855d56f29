// The full-screen tunnel layers and the picture inset.
//
// A layer covers the 320x200 picture (pixels 0..63999 of FrameBuffer) and
// shows a window of a 640x400 polar map: screen pixel (c, r) uses the map
// entry 640 * (ViewY + r) + 2 * ViewX + c. The entry's low byte u and high
// byte v address texel v * 256 + u of a 256x256 RGB565 texture.
#pragma once
#include <cstdint>
#include <cstring>

#include "precalc/pixel.h"

// Where there is no vector unit to give the lane-wise loops their width (the
// i386 of the DOS build), the layers go two pixels to a 32-bit word, pair by
// pair, in as few passes as the registers allow. The browser's build has
// 128-bit lanes and keeps the lane-wise loops (the pairs ran its show slower).
#if defined(__i386__)
#define HORIZON_LAYER_PAIRS 1
#else
#define HORIZON_LAYER_PAIRS 0
#endif

namespace precalc {

// Shared layer state; the parts set or advance it and it keeps its values
// from part to part. The phase word is PhaseV * 256 + PhaseU.
inline uint8_t PhaseU = 0;      // advanced by FrameStep per frame (mod 256)
inline uint8_t PhaseV = 0;      // advanced by 2 * FrameStep per frame (mod 256)
inline int32_t ViewX = 10;      // window origin in units of two map columns, 0..160
inline int32_t ViewY = 10;      // window origin in map rows, 0..200
inline int32_t InsetOffset = 0; // byte offset of the inset's top-left pixel, 640 bytes per row

// LargeTunnelMap through sine-warped coordinates; the texel replaces the pixel.
void DrawWarpedTunnel(const uint16_t* texture);
// As DrawWarpedTunnel, but the pixel becomes AverageMix(texel, pixel).
void MixWarpedTunnel(const uint16_t* texture);
// DrawWarpedTunnel, then MixWarpedTunnel with the same texture at the same
// window and phases: the layer averaged with itself.
void DrawSelfMixedWarpedTunnel(const uint16_t* texture);
// LargeTunnelMap scrolled by the phase word (one 16-bit addition); AddSaturate(texel, pixel).
void AddTunnelLayer(const uint16_t* texture);
// As AddTunnelLayer with TealMarbleTexture through LargeDiscMap read from its entry 2048.
void AddDiscLayer();
// A window origin (ViewX, ViewY) kept for a layer drawn later.
struct View {
  int32_t x = 0, y = 0;
};
inline View CurrentView() { return {ViewX, ViewY}; }
// DrawWarpedTunnel(drawn) at the window drawnAt, then AddTunnelLayer(added)
// at addedAt and, when mixed is given, MixWarpedTunnel(mixed) at mixedAt, all
// at the same phases: the same picture, drawn in one pass. ViewX and ViewY
// are left alone.
void DrawTunnelStack(const uint16_t* drawn, View drawnAt, const uint16_t* added, View addedAt,
                     const uint16_t* mixed = nullptr, View mixedAt = {});
// A half-size negative copy of the 320x200 picture in a 0x0001 frame, placed at
// InsetOffset; works through ScratchPicture (rows below 199 stay there).
void DrawInset();

// Both builds of the layer loops, for the tests and the benchmark that compare
// them; the renderers above use one of them, chosen by HORIZON_REFERENCE.
// map points at the map entry of window position (0, 0).
//
// A stack of layers drawn back to back: the warped layer drawnMap/drawnTexture,
// the scrolled layer addedMap/addedTexture added to it, and the warped layer
// mixedMap/mixedTexture mixed in when mixedMap is set.
struct LayerStack {
  const uint16_t* drawnMap = nullptr;
  const uint16_t* drawnTexture = nullptr;
  const uint16_t* addedMap = nullptr;
  const uint16_t* addedTexture = nullptr;
  const uint16_t* mixedMap = nullptr;
  const uint16_t* mixedTexture = nullptr;
};
namespace reference {
// Per pixel, one at a time: map entry, two Sine63 reads, texel.
void WarpedLayer(const uint16_t* map, const uint16_t* texture, bool mix);
// Per pixel: one 16-bit addition of the phase word, texel, AddSaturate.
void ScrolledLayer(const uint16_t* map, const uint16_t* texture);
// The stack's layers one pass after the other.
void DrawLayerStack(const LayerStack& s);
// Copy, inset into the copy, copy back.
void DrawInset();
}  // namespace reference
namespace fast {
// Which loops draw: the best this CPU has; the portable ones (every build;
// the only ones without AVX-512); or the AVX-512 ones, for the tests (they
// run only where WideAvailable(), on x86-64; elsewhere the portable ones).
enum class Lanes { Best, Portable, Wide };
bool WideAvailable();
// Warps taken from per-frame tables of the column term and of u. On a
// 64-bit host the layers are drawn in strips of columns, so that the texels
// of one row stay cached for the next, each gathered into a small buffer and
// combined on 16-bit lanes (with AVX-512, the indices of a block of rows
// worked out 32 lanes at a time, then the texels, then the combine); without
// a vector unit pair by pair.
void WarpedLayer(const uint16_t* map, const uint16_t* texture, bool mix, Lanes lanes = Lanes::Best);
// WarpedLayer(map, texture, false), then WarpedLayer(map, texture, true) at
// the same phases, in one pass: AverageMix(t, t) is t AND 0xF7DE.
void WarpedLayerHalved(const uint16_t* map, const uint16_t* texture, Lanes lanes = Lanes::Best);
void ScrolledLayer(const uint16_t* map, const uint16_t* texture, Lanes lanes = Lanes::Best);
// Every layer of the stack for a strip (or pair) of pixels before the next:
// each map read once per pixel, the picture written once.
void DrawLayerStack(const LayerStack& s, Lanes lanes = Lanes::Best);
// Copies back only the rows the inset changed.
void DrawInset();

#if HORIZON_LAYER_PAIRS
// pixels[i] <- kCombine(texels[i], pixels[i]) for i < n, two to a 32-bit word.
template <uint32_t (*kCombine)(uint32_t, uint32_t)>
inline void CombinePairs(uint16_t* pixels, const uint16_t* texels, int n) {
  int i = 0;
  for (; i + 2 <= n; i += 2) {
    uint32_t a, b;
    std::memcpy(&a, texels + i, sizeof a);
    std::memcpy(&b, pixels + i, sizeof b);
    b = kCombine(a, b);
    std::memcpy(pixels + i, &b, sizeof b);
  }
  if (i < n) pixels[i] = static_cast<uint16_t>(kCombine(texels[i], pixels[i]));
}
#endif

// pixels[i] <- AddSaturate(texels[i], pixels[i]) for i < n, in a form the
// compiler vectorises (shared with the parts' own layer loops); without a
// vector unit, two pixels to a 32-bit word.
inline void AddSaturateRow(uint16_t* pixels, const uint16_t* texels, int n) {
#if HORIZON_LAYER_PAIRS
  CombinePairs<AddSaturatePair>(pixels, texels, n);
#else
  // The fields' sums below their top bits cannot leave the field; the top
  // bit's carry is the majority of the two top bits and the carry into it.
  // A field that carries out is filled with ones (top - lowest + top).
  constexpr uint32_t kTop = 0x8410;
  for (int i = 0; i < n; ++i) {
    const uint32_t a = texels[i], b = pixels[i];
    const uint32_t low = (a & ~kTop & 0xFFFFu) + (b & ~kTop & 0xFFFFu);
    const uint32_t carry = ((a & b) | ((a | b) & low)) & kTop;
    const uint32_t fill = carry + carry - (((carry & 0x8010u) >> 4) | ((carry & 0x0400u) >> 5));
    pixels[i] = static_cast<uint16_t>((low ^ ((a ^ b) & kTop)) | fill);
  }
#endif
}

// pixels[i] <- AverageMix(texels[i], pixels[i]) for i < n, alike.
inline void AverageMixRow(uint16_t* pixels, const uint16_t* texels, int n) {
#if HORIZON_LAYER_PAIRS
  CombinePairs<AverageMixPair>(pixels, texels, n);
#else
  // Both masked values are even, so halving each before the sum loses
  // nothing, and the sum then fits in 16 bits.
  for (int i = 0; i < n; ++i)
    pixels[i] = static_cast<uint16_t>(((texels[i] & 0xF7DEu) >> 1) + ((pixels[i] & 0xF7DEu) >> 1));
#endif
}
}  // namespace fast

}  // namespace precalc
