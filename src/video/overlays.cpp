#include "video/overlays.h"

#include <cstdint>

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

void Overlay(const uint16_t* sprite, int width, int height, int left, int top) {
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

}  // namespace fast

#if defined(HORIZON_REFERENCE)
namespace impl = reference;
#else
namespace impl = fast;
#endif

void OverlayBand() { impl::Overlay(framework::gArena.BannerSprite, 320, 64, 0, 68); }

void OverlaySquare() { impl::Overlay(framework::gArena.EmblemSprite, 96, 96, 112, 52); }

}  // namespace video
