// Painting helpers shared by the pictures.
#pragma once
#include <functional>

#include "picture.h"
#include "shapes.h"

namespace artgen {

// What a painter returns for one point of a picture.
struct Sample {
  Rgb colour;
  bool opaque = true;
};

// Fills the canvas with 4x4 samples per pixel: a pixel is opaque when at
// least half of its samples are, and takes the mean colour of those samples.
void Paint(Canvas& canvas, const std::function<Sample(Vec2)>& painter);

// The outward direction of a shape's edge near p (unit length).
Vec2 EdgeNormal(const Shape& s, Vec2 p);

// A soft star glint centred at c: a bright core and four thin rays.
float Glint(Vec2 p, Vec2 c, float size);

}  // namespace artgen
