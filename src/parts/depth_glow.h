// The depth glow of the greetings scene and its three tables: near surfaces
// in the middle of the picture glow red, the rest sinks into shade.
#pragma once
#include <cstdint>

#include "framework/forms.h"

namespace parts {

inline constexpr uint32_t kGlowRampEntries = 100500;
inline constexpr int kFadeLevels = 32;
inline constexpr int kFadeIdentity = 17;  // the level that leaves a colour as it is

inline uint8_t GlowOpenThreshold = 0;  // pixels with a DissolveMap value above it are still black

// RadialTable (x, y) = (x - 160)^2 + (y - 110)^2 - 178^2.
void BuildRadialTable();
// GlowRamp: glow value -> FadeTable level (10, 10 .. 1, 17 .. 30, 31).
void BuildGlowRamp();
// FadeTable [L][c]: levels 0-16 darken every field by L (green by 2L),
// levels 17-31 raise red by L - 17.
void BuildFadeTable();
// Every non-black FrameBuffer pixel through the FadeTable level that its
// depth and its distance from (160, 110) select. After RenderScene, before
// DepthOffset moves.
void DepthGlow();
// DepthGlow, with the pixels that the opening dissolve has not reached black.
void DepthGlowOpening();

// The loops' forms (framework/forms.h), for their tests and benchmark; the
// plain names above run the chosen ones.
using GlowPass = void();
framework::Forms<GlowPass> BuildFadeTableForms();
framework::Forms<GlowPass> DepthGlowForms();
framework::Forms<GlowPass> DepthGlowOpeningForms();
void BuildFadeTableReference();
void DepthGlowReference();
void DepthGlowOpeningReference();

}  // namespace parts
