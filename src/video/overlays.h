// The logo sprites laid over a finished frame; a sprite pixel of 0 is transparent.
#pragma once
#include <cstdint>

namespace video {

// BannerSprite (320x64) onto rows 68..131 of FrameBuffer, all 320 columns.
void OverlayBand();
// EmblemSprite (96x96) onto columns 112..207, rows 52..147 of FrameBuffer.
void OverlaySquare();

// Both builds of the sprite loop (width x height sprite pixels onto the
// FrameBuffer from column left, row top), for the tests and the benchmark
// that compare them; the two overlays above use one of them.
namespace reference {
// Stores only the sprite's nonzero pixels.
void Overlay(const uint16_t* sprite, int width, int height, int left, int top);
}  // namespace reference
namespace fast {
// Every pixel stored, from a mask of the sprite's zeros (vector lanes).
void OverlayLanes(const uint16_t* sprite, int width, int height, int left, int top);
// Two sprite pixels per read; stores only the nonzero ones (no vectors).
void OverlayPairs(const uint16_t* sprite, int width, int height, int left, int top);
// Masked stores of the nonzero sprite pixels, 32 at a time (x86-64 CPUs
// with AVX-512 F, BW, VL and VBMI; elsewhere the lanes).
void OverlayWide(const uint16_t* sprite, int width, int height, int left, int top);
bool HaveOverlayWide();  // this CPU runs the wide form
// The wide form where the CPU has it, the lanes where the compiler has
// vectors, the pairs elsewhere.
void Overlay(const uint16_t* sprite, int width, int height, int left, int top);
}  // namespace fast

}  // namespace video
