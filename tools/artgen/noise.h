// Gradient noise that repeats: every function here is periodic over the unit
// square, so pictures made from it tile without seams.
#pragma once
#include <cstdint>

#include "art_math.h"

namespace artgen {

// Gradient noise on an integer lattice that repeats every `period` cells in
// both directions; (x, y) in lattice units. Result roughly -1..1.
float PeriodicNoise(float x, float y, int period, uint32_t seed);

// Sum of `octaves` noise layers at the tile position (u, v) (both 0..1 over
// the picture), the first with `basePeriod` cells per tile, each next one
// twice as fine and `gain` times as strong. Result roughly -1..1.
float Fbm(float u, float v, int basePeriod, int octaves, float gain, uint32_t seed);

// The same with absolute values per octave ("turbulence"), result 0..~1.
float Turbulence(float u, float v, int basePeriod, int octaves, float gain, uint32_t seed);

}  // namespace artgen
