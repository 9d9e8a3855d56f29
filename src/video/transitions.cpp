#include "video/transitions.h"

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

}  // namespace

void DissolveOut() {
  // A threshold of 255 or more passes every byte.
  const uint8_t t = static_cast<uint8_t>(CloseThreshold < 255 ? CloseThreshold : 255);
  Blacken<false>(framework::gArena.FrameBuffer, framework::gArena.DissolveMap, Clip(ClosePixelCount), t);
}

void DissolveIn() {
  if (OpenThreshold >= kDissolveDone) return;
  Blacken<true>(framework::gArena.FrameBuffer, framework::gArena.DissolveMap, Clip(OpenPixelCount),
                static_cast<uint8_t>(OpenThreshold));
}

}  // namespace fast

#if defined(HORIZON_REFERENCE)
namespace impl = reference;
#else
namespace impl = fast;
#endif

void DissolveOut() { impl::DissolveOut(); }
void DissolveIn() { impl::DissolveIn(); }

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
