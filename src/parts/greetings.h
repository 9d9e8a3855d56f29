// The greetings (PartIndex 19): the ring torus once more through the depth glow,
// with the rows of the greeting table shown one after the other in white.
#pragma once
#include <cstdint>

namespace parts {

inline uint32_t GreetClock = 0;  // steps of the list phase; the row shown is GreetClock >> 3

// PartIndex 19, in the 320x240 mode, on the mesh and texture that PartIndex 15 left.
void Greetings();

}  // namespace parts
