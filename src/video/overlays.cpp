#include "video/overlays.h"

#include <cstdint>
#include <cstring>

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

void Overlay(const uint16_t* sprite, int width, int height, int left, int top) {
#if defined(__SSE2__) || defined(__wasm_simd128__) || defined(__ARM_NEON)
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
