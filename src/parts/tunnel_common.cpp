// What the tunnel parts share: the phase counters' pace and the sway.
#include <cmath>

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

// lrint rounds to nearest with ties to even (the FPU's mode since start-up).
int32_t SwaySin(uint32_t t, double period) {
  return static_cast<int32_t>(std::lrint(kSwayAmplitude * std::sin(Radians(t, period))));
}

int32_t SwayCos(uint32_t t, double period) {
  return static_cast<int32_t>(std::lrint(kSwayAmplitude * std::cos(Radians(t, period))));
}

}  // namespace parts
