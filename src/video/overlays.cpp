#include "video/overlays.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include "precalc/lanes512.h"
#define HORIZON_OVERLAY_WIDE 1
#else
#define HORIZON_OVERLAY_WIDE 0
#endif

#include "framework/work_arena.h"

namespace video {
namespace {

constexpr int kPitch = 320;  // FrameBuffer pixels per row

}  // namespace

namespace reference {

void Overlay(const uint16_t* sprite, int width, int height, int left, int top) {
  uint16_t* fb = framework::gArena.FrameBuffer + kPitch * top + left;
  for (int y = 0; y < height; ++y) {
    const uint16_t* s = sprite + width * y;
    uint16_t* p = fb + kPitch * y;
    for (int x = 0; x < width; ++x)
      if (s[x] != 0) p[x] = s[x];
  }
}

}  // namespace reference

namespace fast {

void OverlayLanes(const uint16_t* sprite, int width, int height, int left, int top) {
  uint16_t* fb = framework::gArena.FrameBuffer + kPitch * top + left;
  for (int y = 0; y < height; ++y) {
    const uint16_t* s = sprite + width * y;
    uint16_t* p = fb + kPitch * y;
    // The pixel survives only under a 0: OR-ing the sprite into the masked
    // pixel gives the same picture, and the loop vectorises.
    for (int x = 0; x < width; ++x) {
      const uint16_t v = s[x];
      p[x] = static_cast<uint16_t>(v | (p[x] & -static_cast<uint16_t>(v == 0)));
    }
  }
}

// Without a vector unit: two sprite pixels per 32-bit read, so that a pair
// of zeros costs one test and a pair of opaque pixels one store.
void OverlayPairs(const uint16_t* sprite, int width, int height, int left, int top) {
  uint16_t* fb = framework::gArena.FrameBuffer + kPitch * top + left;
  for (int y = 0; y < height; ++y) {
    const uint16_t* s = sprite + width * y;
    uint16_t* p = fb + kPitch * y;
    int x = 0;
    for (; x + 2 <= width; x += 2) {
      uint32_t v;
      std::memcpy(&v, s + x, sizeof v);
      if (v == 0) continue;
      if ((v & 0xFFFFu) != 0 && (v >> 16) != 0) std::memcpy(p + x, &v, sizeof v);
      else if ((v & 0xFFFFu) != 0) p[x] = static_cast<uint16_t>(v);
      else p[x + 1] = static_cast<uint16_t>(v >> 16);
    }
    if (x < width && s[x] != 0) p[x] = s[x];
  }
}

#if HORIZON_OVERLAY_WIDE
namespace {

// With AVX-512: 32 sprite pixels to a vector, their nonzero ones as a mask
// and a masked store of them; the picture is not read. A row's tail by
// masked reads and stores that stop at the sprite's width.
HORIZON_LANES512 void OverlayBy(const uint16_t* sprite, int width, int height, int left, int top) {
  uint16_t* fb = framework::gArena.FrameBuffer + kPitch * top + left;
  for (int y = 0; y < height; ++y) {
    const uint16_t* s = sprite + width * y;
    uint16_t* p = fb + kPitch * y;
    for (int x = 0; x < width; x += 32) {
      const int rest = width - x;
      const __mmask32 in = rest >= 32 ? ~__mmask32{0} : (__mmask32{1} << rest) - 1;
      const __m512i v = _mm512_maskz_loadu_epi16(in, s + x);
      _mm512_mask_storeu_epi16(p + x, _mm512_test_epi16_mask(v, v), v);
    }
  }
}

}  // namespace

bool HaveOverlayWide() { return precalc::lanes512::Available(); }

void OverlayWide(const uint16_t* sprite, int width, int height, int left, int top) {
  OverlayBy(sprite, width, height, left, top);
}
#else
bool HaveOverlayWide() { return false; }

void OverlayWide(const uint16_t* sprite, int width, int height, int left, int top) {
  OverlayLanes(sprite, width, height, left, top);
}
#endif

void Overlay(const uint16_t* sprite, int width, int height, int left, int top) {
#if HORIZON_OVERLAY_WIDE
  if (precalc::lanes512::Available()) OverlayBy(sprite, width, height, left, top);
  else OverlayLanes(sprite, width, height, left, top);
#elif defined(__SSE2__) || defined(__wasm_simd128__) || defined(__ARM_NEON)
  OverlayLanes(sprite, width, height, left, top);
#else
  OverlayPairs(sprite, width, height, left, top);
#endif
}

}  // namespace fast

#if defined(HORIZON_REFERENCE)
namespace impl = reference;
#else
namespace impl = fast;
#endif

void OverlayBand() { impl::Overlay(framework::gArena.BannerSprite, 320, 64, 0, 68); }

void OverlaySquare() { impl::Overlay(framework::gArena.EmblemSprite, 96, 96, 112, 52); }

}  // namespace video
