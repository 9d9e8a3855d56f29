#include "video/overlays.h"

#include <cstdint>

#include "framework/work_arena.h"

namespace video {
namespace {

constexpr int kPitch = 320;  // FrameBuffer pixels per row

void Overlay(const uint16_t* sprite, int width, int height, int left, int top) {
  uint16_t* fb = framework::gArena.FrameBuffer + kPitch * top + left;
  for (int y = 0; y < height; ++y) {
    const uint16_t* s = sprite + width * y;
    uint16_t* p = fb + kPitch * y;
    for (int x = 0; x < width; ++x)
      if (s[x] != 0) p[x] = s[x];
  }
}

}  // namespace

void OverlayBand() { Overlay(framework::gArena.BannerSprite, 320, 64, 0, 68); }

void OverlaySquare() { Overlay(framework::gArena.EmblemSprite, 96, 96, 112, 52); }

}  // namespace video
