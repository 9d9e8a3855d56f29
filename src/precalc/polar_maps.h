// Polar maps and the sine table of the tunnels.
//
// A map entry is 16 bits: the angle byte high, the depth byte (tunnel maps)
// or radius byte (disc maps) low, so that a texture index is the entry plus a
// phase word. For the entry at column c, row r of a map centred on (cx, cy):
// x = cx - c (growing to the left), y = cy - r (growing upwards); angle 0
// points left, 64 up, 128 right, 192 down.
#pragma once
#include <cstdint>

#include "framework/forms.h"

namespace precalc {

// round(63 * sin(i * pi / 128)) for i = 0..255, filled by BuildSine.
extern int8_t Sine63[256];

// SmallTunnelMap and SmallDiscMap: 320x200, centre at column 160, row 100.
void BuildSmallMaps();
// LargeTunnelMap and LargeDiscMap: 640x400, centre at column 320, row 200.
void BuildLargeMaps();
// Fills Sine63.
void BuildSine();

// One map entry position: angle byte, radius byte and depth byte, every
// conversion rounding to nearest with ties to even.
struct PolarEntry {
  uint16_t tunnel;  // angle * 256 + depth byte
  uint16_t disc;    // angle * 256 + radius byte
};
PolarEntry MapEntry(int x, int y);

// The forms of the map loop over a width x height pair of maps
// (framework/forms.h), for its test and benchmark.
using MapLoop = void(uint16_t* tunnel, uint16_t* disc, int width, int height);
framework::Forms<MapLoop> MapForms();
namespace reference {
// MapEntry for every position.
void BuildMaps(uint16_t* tunnel, uint16_t* disc, int width, int height);
}  // namespace reference
namespace fast {
// atan2 for one quadrant only: rows below the centre negate the rows above
// exactly, the right half is predicted from the left (checked near half
// steps); radius and depth by integers and a table.
void BuildMaps(uint16_t* tunnel, uint16_t* disc, int width, int height);
}  // namespace fast

}  // namespace precalc
