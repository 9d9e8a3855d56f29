#include "video/transitions.h"

#include <cstring>

#include "framework/lanes512.h"

#include "framework/frame.h"
#include "framework/work_arena.h"
#include "video/present.h"

namespace video {
namespace {

constexpr uint32_t kPixels = 320 * 240;

// Counts beyond the picture are cut to it, so no pass leaves FrameBuffer.
uint32_t Clip(uint32_t count) { return count < kPixels ? count : kPixels; }

}  // namespace

// The thresholds are below 255 whenever pixels are treated, so the map's
// bytes compare with the whole threshold.
namespace reference {

void DissolveOut() {
  uint16_t* fb = framework::gArena.FrameBuffer;
  const uint8_t* map = framework::gArena.DissolveMap;
  const uint32_t n = Clip(ClosePixelCount);
  for (uint32_t p = 0; p < n; ++p)
    if (map[p] <= CloseThreshold) fb[p] = 0;
}

void DissolveIn() {
  if (OpenThreshold >= kDissolveDone) return;
  uint16_t* fb = framework::gArena.FrameBuffer;
  const uint8_t* map = framework::gArena.DissolveMap;
  const uint32_t n = Clip(OpenPixelCount);
  for (uint32_t p = 0; p < n; ++p)
    if (map[p] > OpenThreshold) fb[p] = 0;
}

}  // namespace reference

namespace fast {
namespace {

// Blackens those of the first n pixels whose map byte is above the threshold
// (kBlackAbove) or at most the threshold. In blocks of 16 pixels: one 16-byte
// comparison of the map gives a mask byte per pixel, widened by sign
// extension to the 16-bit mask that keeps or clears the pixel; both loops of
// a block vectorise. The tail takes the same decision one pixel at a time.
template <bool kBlackAbove>
void Blacken(uint16_t* fb, const uint8_t* map, uint32_t n, uint8_t threshold) {
  constexpr uint32_t kBlock = 16;
  uint32_t p = 0;
  for (; p + kBlock <= n; p += kBlock) {
    int8_t keep[kBlock];
    for (uint32_t k = 0; k < kBlock; ++k) {
      const bool black = kBlackAbove ? map[p + k] > threshold : map[p + k] <= threshold;
      keep[k] = static_cast<int8_t>(black ? 0 : -1);
    }
    for (uint32_t k = 0; k < kBlock; ++k) fb[p + k] = static_cast<uint16_t>(fb[p + k] & keep[k]);
  }
  for (; p < n; ++p) {
    const bool black = kBlackAbove ? map[p] > threshold : map[p] <= threshold;
    if (black) fb[p] = 0;
  }
}

// The same decision for CPUs without a vector unit: four map bytes per
// 32-bit read. A byte x is above the threshold t when x + (255 - t) carries
// out of the byte; the carry is the majority of the two top bits and of the
// carry from the low seven bits, and the top bit of 255 - t is a constant.
// The map is a texture's brightness, so neighbours mostly fall alike: a quad
// all kept costs one test, a quad all black two 32-bit stores.
template <bool kBlackAbove, bool kHighAddend>
void BlackenQuadsBy(uint16_t* fb, const uint8_t* map, uint32_t n, uint8_t threshold) {
  constexpr uint32_t kTops = 0x80808080u;
  const uint32_t low = ((255u - threshold) & 0x7Fu) * 0x01010101u;
  uint32_t p = 0;
  for (; p + 4 <= n; p += 4) {
    uint32_t x;
    std::memcpy(&x, map + p, sizeof x);
    const uint32_t carry = (x & ~kTops) + low;  // into each top bit
    const uint32_t above = (kHighAddend ? x | carry : x & carry) & kTops;
    const uint32_t black = kBlackAbove ? above : above ^ kTops;
    if (black == 0) continue;
    if (black == kTops) {
      std::memset(fb + p, 0, 4 * sizeof *fb);
      continue;
    }
    for (uint32_t k = 0; k < 4; ++k)
      if ((black >> (8 * k)) & 0x80u) fb[p + k] = 0;
  }
  for (; p < n; ++p) {
    const bool black = kBlackAbove ? map[p] > threshold : map[p] <= threshold;
    if (black) fb[p] = 0;
  }
}

template <bool kBlackAbove>
void BlackenQuads(uint16_t* fb, const uint8_t* map, uint32_t n, uint8_t threshold) {
  if (threshold < 128) BlackenQuadsBy<kBlackAbove, true>(fb, map, n, threshold);
  else BlackenQuadsBy<kBlackAbove, false>(fb, map, n, threshold);
}

#if HORIZON_FORMS_X86_64
// With AVX-512: one 64-byte comparison of the map gives the mask of the
// pixels that turn black, and two masked stores of zeros blacken them; the
// picture is not read, and a block where none turns black is not touched.
// The tail's map bytes by a masked read, so that nothing past the count is
// read or written.
template <bool kBlackAbove>
HORIZON_TARGET_WIDE void BlackenWide(uint16_t* fb, const uint8_t* map, uint32_t n,
                                                     uint8_t threshold) {
  constexpr uint32_t kBlock = 64;
  const __m512i t = _mm512_set1_epi8(static_cast<char>(threshold));
  const __m512i zero = _mm512_setzero_si512();
  for (uint32_t p = 0; p < n; p += kBlock) {
    const uint32_t left = n - p;
    const __mmask64 in = left >= kBlock ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
    const __m512i m = _mm512_maskz_loadu_epi8(in, map + p);
    const __mmask64 black =
        in & (kBlackAbove ? _mm512_cmpgt_epu8_mask(m, t) : _mm512_cmple_epu8_mask(m, t));
    if (black == 0) continue;
    _mm512_mask_storeu_epi16(fb + p, static_cast<__mmask32>(black), zero);
    _mm512_mask_storeu_epi16(fb + p + 32, static_cast<__mmask32>(black >> 32), zero);
  }
}

#endif

// A threshold of 255 or more passes every byte.
uint8_t CloseByte() { return static_cast<uint8_t>(CloseThreshold < 255 ? CloseThreshold : 255); }

}  // namespace

void DissolveOutLanes() {
  Blacken<false>(framework::gArena.FrameBuffer, framework::gArena.DissolveMap, Clip(ClosePixelCount), CloseByte());
}

void DissolveInLanes() {
  if (OpenThreshold >= kDissolveDone) return;
  Blacken<true>(framework::gArena.FrameBuffer, framework::gArena.DissolveMap, Clip(OpenPixelCount),
                static_cast<uint8_t>(OpenThreshold));
}

void DissolveOutQuads() {
  BlackenQuads<false>(framework::gArena.FrameBuffer, framework::gArena.DissolveMap, Clip(ClosePixelCount),
                      CloseByte());
}

void DissolveInQuads() {
  if (OpenThreshold >= kDissolveDone) return;
  BlackenQuads<true>(framework::gArena.FrameBuffer, framework::gArena.DissolveMap, Clip(OpenPixelCount),
                     static_cast<uint8_t>(OpenThreshold));
}

#if HORIZON_FORMS_X86_64
void DissolveOutWide() {
  BlackenWide<false>(framework::gArena.FrameBuffer, framework::gArena.DissolveMap, Clip(ClosePixelCount),
                     CloseByte());
}

void DissolveInWide() {
  if (OpenThreshold >= kDissolveDone) return;
  BlackenWide<true>(framework::gArena.FrameBuffer, framework::gArena.DissolveMap, Clip(OpenPixelCount),
                    static_cast<uint8_t>(OpenThreshold));
}
#endif

}  // namespace fast

namespace {
// The lanes where the compiler has vectors, the quads without (the i486).
constexpr framework::Form<DissolvePass> kDissolveOutForms[] = {
    {"reference", framework::Tier::Reference, reference::DissolveOut},
    {"lanes", framework::Tier::Portable, fast::DissolveOutLanes},
    {"quads", framework::Tier::I386, fast::DissolveOutQuads},
#if HORIZON_FORMS_X86_64
    {"AVX-512", framework::Tier::Wide, fast::DissolveOutWide},
#endif
};
constexpr framework::Form<DissolvePass> kDissolveInForms[] = {
    {"reference", framework::Tier::Reference, reference::DissolveIn},
    {"lanes", framework::Tier::Portable, fast::DissolveInLanes},
    {"quads", framework::Tier::I386, fast::DissolveInQuads},
#if HORIZON_FORMS_X86_64
    {"AVX-512", framework::Tier::Wide, fast::DissolveInWide},
#endif
};
}  // namespace

framework::Forms<DissolvePass> DissolveOutForms() { return framework::FormsOf(kDissolveOutForms); }
framework::Forms<DissolvePass> DissolveInForms() { return framework::FormsOf(kDissolveInForms); }

void DissolveOut() {
  framework::ChosenOf<kDissolveOutForms>()();
}
void DissolveIn() {
  framework::ChosenOf<kDissolveInForms>()();
}

void DissolveReset() {
  OpenThreshold = 0;
  CloseThreshold = 0;
  DissolveClosing = 0;
}

void DissolveApply() {
  // Once closing has begun, an unfinished opening is no longer applied.
  if (DissolveClosing != 0) {
    if (CloseThreshold < kDissolveDone) DissolveOut();
  } else {
    if (OpenThreshold < kDissolveDone) DissolveIn();
  }
}

void DissolveAdvance() {
  const uint32_t k = 7 * framework::FrameStep;
  if (DissolveClosing != 0) {
    if (CloseThreshold >= kDissolveDone) framework::EndPart();
    CloseThreshold += k;
  } else if (OpenThreshold < kDissolveDone) {
    OpenThreshold += k;
  }
}

void FlashFade() {
  static constexpr uint16_t kFills[5] = {0xFFFF, 0xCCCC, 0x9999, 0x7777, 0x5555};
  uint16_t* fb = framework::gArena.FrameBuffer;
  for (uint16_t value : kFills) {
    for (uint32_t p = 0; p < kPixels; ++p) fb[p] = value;
    PresentFrame();
    framework::WaitClockMove();
    framework::TestEscape();
  }
}

}  // namespace video
