// The relief picture, drawn at start-up from code and a pseudo-random
// generator: a grey surface with dots, straight and sine-shaped cracks,
// blurred, with the banner and a faint light pattern, framed in black. It
// leaves ReliefTexture (RGB565) and the embossed ReliefMap (signed bytes at
// the start of ScratchPicture) for the bump table.
#pragma once
#include <cstdint>

namespace parts {

inline uint32_t ReliefSeed = 0x1111;  // the generator's state at start-up

// A value in low .. high-1: the seed moves on by an addition and a rotation,
// the value is the high half of (high - low) * seed.
uint32_t ReliefRandom(uint32_t low, uint32_t high);
// Adds to the seed's lowest byte alone, without carry into the other bytes.
void ReliefSeedAddLow(uint8_t c);
// Sets the pixels of a line to 0 in a 320-wide byte picture.
void DrawLine(uint8_t* picture, int x1, int y1, int x2, int y2);
// Sets 320 pixels of the 320-wide RGB565 picture to 0 along a sine around `row`;
// points above row 0 are outside the picture and skipped.
void DrawSineCurve(uint16_t* picture, int row);
// The whole picture (FrameBuffer and ScratchPicture are its work space).
void BuildRelief();

}  // namespace parts
