// FlowerTable: the four-lobed tunnel of the flower part, one texel offset per
// point, built by the last precalculation step.
//
// 640 columns x 480 rows of 32-bit entries, row-major, 1,228,800 bytes from
// the start of its buffer and so running on into ZBuffer (rows 400..479).
// Entry (i, j) belongs to the point x = i - 320, y = j - 200 and holds
// 2 * (A + 256 * D): the byte offset of texel (column A, row D) of a 256x256
// RGB565 texture, A the angle byte and D the depth byte.
#pragma once
#include <cstdint>

#include "framework/forms.h"

namespace parts {

inline constexpr int kFlowerColumns = 640;
inline constexpr int kFlowerRows = 480;
inline constexpr int kFlowerCentreColumn = 320;  // x = 0
inline constexpr int kFlowerCentreRow = 200;     // y = 0

// Fills framework::gArena.FlowerTable.
void BuildFlowerTable();

// The entry of one point, as the table holds it (0 at the centre).
uint32_t FlowerEntry(int x, int y);

// The forms of the table loop (framework/forms.h), for its test and benchmark.
using FlowerTableLoop = void(uint32_t* table);
framework::Forms<FlowerTableLoop> FlowerTableForms();
namespace reference {
// FlowerEntry for every point.
void BuildFlowerTable(uint32_t* table);
}  // namespace reference
namespace fast {
// The angle from a polynomial and the depth in double precision, with the
// exact entry wherever either lies close to a rounding boundary.
void BuildFlowerTable(uint32_t* table);
}  // namespace fast

}  // namespace parts
