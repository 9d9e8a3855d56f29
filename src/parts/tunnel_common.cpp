// What the tunnel parts share: the phase counters' pace and the sway.
#include "math/hmath.h"
#include "parts/tunnel_parts.h"
#include "precalc/layers.h"

namespace parts {
namespace {

constexpr double kSwayAmplitude = 73.0;

// The step counter is a signed 32-bit value to the sway.
double Radians(uint32_t t, double period) { return static_cast<double>(static_cast<int32_t>(t)) / period; }

}  // namespace

void AdvancePhases(uint32_t steps) {
  precalc::PhaseU = static_cast<uint8_t>(precalc::PhaseU + steps);
  precalc::PhaseV = static_cast<uint8_t>(precalc::PhaseV + 2u * steps);
}

// Rounded to nearest with ties to even.
int32_t SwaySin(uint32_t t, double period) {
  return hmath::RoundEven(kSwayAmplitude * hmath::Sin(Radians(t, period)));
}

int32_t SwayCos(uint32_t t, double period) {
  return hmath::RoundEven(kSwayAmplitude * hmath::Cos(Radians(t, period)));
}

}  // namespace parts
