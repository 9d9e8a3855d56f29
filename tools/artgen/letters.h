// The show's typeface: tall, narrow capitals with squared, slightly rounded
// bowls, drawn in units of one font pixel (cap height 33, stems 4 wide).
#pragma once
#include "shapes.h"

namespace artgen {

inline constexpr float kCapHeight = 33.0f;

struct Letter {
  Shape shape;         // cap height kCapHeight, from x = 0
  float width = 15.0f; // advance of the drawn part, without spacing
};

// The capital for 'a'..'z' (or 'A'..'Z').
Letter MakeLetter(char c);

}  // namespace artgen
