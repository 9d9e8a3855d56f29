// The flight around and through the torus (PartIndex 10 and 15): the textured
// torus along the camera path, with the disc layer and the negated inset over
// it, opened and closed by dissolves. Timed by its own clock, not the song.
#pragma once
#include <cstdint>

namespace parts {

inline constexpr uint32_t kTorusDivisor = 59918;       // music clock counts per step, about 50 ms
inline constexpr uint32_t kFlightMainEnd = 120;        // the main phase ends at this record
inline constexpr int32_t kStartDepthOffset = 70000000; // DepthOffset at the start of a 3D scene
inline constexpr int32_t kDepthOffsetStep = 21000;     // DepthOffset falls by this per step

// PartIndex 10 and 15; DemoMain rebuilds the torus before each run.
void TorusFlight();

}  // namespace parts
