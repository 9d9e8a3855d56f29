// The full-screen tunnel layers and the picture inset.
//
// A layer covers the 320x200 picture (pixels 0..63999 of FrameBuffer) and
// shows a window of a 640x400 polar map: screen pixel (c, r) uses the map
// entry 640 * (ViewY + r) + 2 * ViewX + c. The entry's low byte u and high
// byte v address texel v * 256 + u of a 256x256 RGB565 texture.
#pragma once
#include <cstdint>
#include <cstring>

#include "framework/forms.h"
#include "precalc/pixel.h"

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
// The same where DrawInset at insetOffset comes next: the pixels it covers
// and does not read may be left as they are.
void DrawSelfMixedWarpedTunnel(const uint16_t* texture, int32_t insetOffset);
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

// A stack of layers drawn back to back, each map pointing at the entry of
// window position (0, 0): the warped layer drawnMap/drawnTexture (mixed with
// itself when halved: AverageMix(t, t) is t AND 0xF7DE), the scrolled layer
// addedMap/addedTexture added to it, and the warped layer
// mixedMap/mixedTexture mixed in; a layer without its map is left out (with
// no drawn layer the stack starts from the picture as it stands). The
// renderers above are such stacks.
struct LayerStack {
  const uint16_t* drawnMap = nullptr;
  const uint16_t* drawnTexture = nullptr;
  const uint16_t* addedMap = nullptr;
  const uint16_t* addedTexture = nullptr;
  const uint16_t* mixedMap = nullptr;
  const uint16_t* mixedTexture = nullptr;
  bool halved = false;
  // Where the next step covers the picture and reads only the even columns
  // of its even rows (the word tunnel's inset): rows coveredTop to
  // coveredBottom, columns coveredLeft to coveredRight. A form may leave the
  // other pixels there as they are.
  int32_t coveredTop = 0, coveredBottom = 0, coveredLeft = 0, coveredRight = 0;
};
void DrawLayers(const LayerStack& s);

// Whether this build has layer loops that read copies (UseLayerCopies).
inline constexpr bool kLayerCopiesForms = HORIZON_FORMS_I386;
// The copies' memory: the halved clamp table of 2^19 pixels (the sums'
// halves; the sums are SaturatedSums, precalc/spread_sums.h), the teal marble
// and marble textures as 32-bit words, the nebula texture so twice over, the
// mix texture halved; packed, without the halved clamp table (each pixel then
// four instructions more).
inline constexpr uint32_t kPackedLayerCopiesBytes = 4 * 65536 * 4 + 65536 * 2;
inline constexpr uint32_t kLayerCopiesBytes = 2 * (1u << 19) + kPackedLayerCopiesBytes;
// Makes the copies of the arena's textures in `bytes` of memory (at least
// kLayerCopiesBytes, or packed in at least kPackedLayerCopiesBytes; nullptr
// or less: none) for the layer loops that read them; they hold while those
// textures stay as they are (from the end of the precalculation on); the
// full copies' halves are read from SaturatedSums, which must be made. Without
// the i486 forms, nothing to make.
void UseLayerCopies(void* memory, uint32_t bytes);

// The forms of the layer loops and of the inset (framework/forms.h), for
// their tests and benchmarks.
using LayerLoop = void(const LayerStack& s);
using InsetLoop = void();
framework::Forms<LayerLoop> LayerForms();
framework::Forms<InsetLoop> InsetForms();
namespace reference {
// Per pixel, one at a time: map entry, two Sine63 reads, texel.
void WarpedLayer(const uint16_t* map, const uint16_t* texture, bool mix);
// Per pixel: one 16-bit addition of the phase word, texel, AddSaturate.
void ScrolledLayer(const uint16_t* map, const uint16_t* texture);
// The stack's layers one pass after the other.
void DrawLayers(const LayerStack& s);
// Copy, inset into the copy, copy back.
void DrawInset();
}  // namespace reference
namespace fast {
// Warps taken from per-frame tables of the column term and of u, and every
// layer of the stack for a strip (or pair) of pixels before the next: each
// map read once per pixel, the picture written once. The strips (for the
// compiler's vector lanes) go down strips of columns, so that the texels of
// one row stay cached for the next, each gathered into a small buffer and
// combined on 16-bit lanes; the pairs (seven registers, no vector unit) two
// pixels to a 32-bit word in as few passes as the registers allow (the
// browser's 128-bit lanes ran its show slower with them); with AVX-512 the
// indices of a block of rows worked out 32 lanes at a time, then the texels,
// then the combine.
void DrawLayersStrips(const LayerStack& s);
void DrawLayersPairs(const LayerStack& s);
// The pairs with the scrolled layer over the picture from the sum tables
// (precalc/layer_sums.h) where they are laid out for its texture.
void DrawLayersSums(const LayerStack& s);
#if HORIZON_FORMS_I386
// The end of a pass of an i486 loop over the 320x200 picture, bytes a pass
// (dividing 640) from label 1: p (asm operand) the picture's pointer, rowEnd
// and end (memory operands) the ends of its row and of the picture, map the
// map row less the picture's (640 bytes more each row); more, further steps
// a row.
#define HORIZON_PICTURE_PASS_END_I386(bytes, more) \
  "addl $" #bytes ", %[p]\n\t"             \
  "cmpl %[rowEnd], %[p]\n\t"               \
  "jne 1b\n\t"                             \
  more                                      \
  "addl $640, %[map]\n\t"                  \
  "addl $640, %[rowEnd]\n\t"               \
  "cmpl %[end], %[p]\n\t"                  \
  "jne 1b"
// A pixel's steps at byte offsets 0 to 14: eight pixels a pass.
#define HORIZON_EIGHT_PIXELS_I386(pixel) \
  pixel(0) pixel(2) pixel(4) pixel(6) pixel(8) pixel(10) pixel(12) pixel(14)
// At byte offsets 0 to 30: sixteen pixels a pass.
#define HORIZON_SIXTEEN_PIXELS_I386(pixel)                                                      \
  HORIZON_EIGHT_PIXELS_I386(pixel) pixel(16) pixel(18) pixel(20) pixel(22) pixel(24) pixel(26) \
      pixel(28) pixel(30)
// The pairs with the scrolled layer over the picture in i486 assembly.
void DrawLayersPairsI386(const LayerStack& s);
// The same with the sums' loop in i486 assembly.
void DrawLayersSumsI386(const LayerStack& s);
// The twin and stacked tunnels' stacks in one pass, four pixels at a time,
// over copies of their textures where UseLayerCopies has made them (as the
// sums above draw otherwise): a texel copied as a 32-bit word whose fields
// stand apart, so that one addition sums all three and one read of a clamp
// table of every such sum gives the pixel; the mixed layer copied halved
// (AverageMix(t, p) is half t plus half p: each field's lowest bit dropped),
// so that its texel is added to the halved clamped sum as it is read.
void DrawLayersCopiesI386(const LayerStack& s);
#endif
#if HORIZON_FORMS_X86_64
void DrawLayersWide(const LayerStack& s);
#endif
#if HORIZON_FORMS_WASM
// wasm's simd128: the strips' order in blocks of rows, the texel addresses
// worked out eight lanes at a time, the texels read straight into lanes.
void DrawLayersWasm(const LayerStack& s);
#endif
// Copies back only the rows the inset changed.
void DrawInset();
#if HORIZON_FORMS_I386
void DrawInsetI386();  // the negated pixels in i486 assembly
#endif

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

// pixels[i] <- AddSaturate(texels[i], pixels[i]) for i < n, in a form the
// compiler vectorises (shared with the parts' own layer loops); without
// vector lanes, two pixels to a 32-bit word.
inline void AddSaturateRow(uint16_t* pixels, const uint16_t* texels, int n) {
  if constexpr (!framework::kVectorLanes) {
    CombinePairs<AddSaturatePair>(pixels, texels, n);
    return;
  }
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
}

// pixels[i] <- AverageMix(texels[i], pixels[i]) for i < n, alike.
inline void AverageMixRow(uint16_t* pixels, const uint16_t* texels, int n) {
  if constexpr (!framework::kVectorLanes) {
    CombinePairs<AverageMixPair>(pixels, texels, n);
    return;
  }
  // Both masked values are even, so halving each before the sum loses
  // nothing, and the sum then fits in 16 bits.
  for (int i = 0; i < n; ++i)
    pixels[i] = static_cast<uint16_t>(((texels[i] & 0xF7DEu) >> 1) + ((pixels[i] & 0xF7DEu) >> 1));
}
}  // namespace fast

}  // namespace precalc
