// The logo sprites laid over a finished frame; a sprite pixel of 0 is transparent.
#pragma once
#include <cstdint>

#include "framework/forms.h"

namespace video {

// BannerSprite (320x64) onto rows 68..131 of FrameBuffer, all 320 columns.
void OverlayBand();
// EmblemSprite (96x96) onto columns 112..207, rows 52..147 of FrameBuffer.
void OverlaySquare();

// A sprite's opaque runs, found once and laid over many frames by block
// copies: the title lays its banner and emblem so (the sprites do not change
// after the precalculation).
struct SpriteRuns {
  const uint16_t* sprite = nullptr;
  uint16_t* at = nullptr;          // the sprite's top-left pixel in the FrameBuffer
  const uint32_t* runs = nullptr;  // per run two words: its first pixel's index in the sprite | length << 16, and in the picture from `at`
  uint32_t count = 0;
};
// Words of run memory a sprite of width x height may need (at most one run
// in two pixels of a row).
constexpr uint32_t RunWords(int width, int height) { return 2u * static_cast<uint32_t>(height * ((width + 1) / 2)); }
// The runs of OverlayBand's and OverlaySquare's sprites at their places, in
// `memory` (RunWords of their sizes).
SpriteRuns BandRuns(uint32_t* memory);
SpriteRuns SquareRuns(uint32_t* memory);
// What Overlay of the runs' sprite at their place draws.
void OverlayRuns(const SpriteRuns& runs);

// The sprite loop (width x height sprite pixels onto the FrameBuffer from
// column left, row top) that the two above run, and its forms
// (framework/forms.h) for its test and benchmark.
void Overlay(const uint16_t* sprite, int width, int height, int left, int top);
using OverlayLoop = void(const uint16_t* sprite, int width, int height, int left, int top);
framework::Forms<OverlayLoop> OverlayForms();

namespace reference {
// Stores only the sprite's nonzero pixels.
void Overlay(const uint16_t* sprite, int width, int height, int left, int top);
}  // namespace reference
namespace fast {
// Every pixel stored, from a mask of the sprite's zeros (vector lanes).
void OverlayLanes(const uint16_t* sprite, int width, int height, int left, int top);
// Two sprite pixels per read; stores only the nonzero ones (no vectors).
void OverlayPairs(const uint16_t* sprite, int width, int height, int left, int top);
#if HORIZON_FORMS_I386
// Each row's opaque runs found by string scans and copied whole (i486).
void OverlayRunsI386(const uint16_t* sprite, int width, int height, int left, int top);
#endif
#if HORIZON_FORMS_X86_64
// Masked stores of the nonzero sprite pixels, 32 at a time.
void OverlayWide(const uint16_t* sprite, int width, int height, int left, int top);
#endif
}  // namespace fast

}  // namespace video
