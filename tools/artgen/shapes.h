// Flat shapes as signed distance functions (negative inside, in the shape's
// own units), combined by union and subtraction. The letters are drawn with
// these once and rasterised at any size: 1:1 for the font, larger and slanted
// for the logos, where the distance also gives the bevel.
#pragma once
#include <functional>
#include <vector>

#include "art_math.h"

namespace artgen {

using Shape = std::function<float(Vec2)>;

Shape Box(float x0, float y0, float x1, float y1);
// Corner radii: top-left, top-right, bottom-right, bottom-left (y grows downward).
Shape RoundBox(float x0, float y0, float x1, float y1, float tl, float tr, float br, float bl);
// Any simple polygon (exact distance).
Shape Polygon(std::vector<Vec2> points);
// A slanted stroke between two horizontal lines: x0..x1 at row yTop, x2..x3 at row yBottom.
Shape Slant(float yTop, float x0, float x1, float yBottom, float x2, float x3);
Shape Circle(Vec2 centre, float radius);

Shape Union(std::vector<Shape> parts);
Shape Subtract(Shape a, Shape b);
Shape Intersect(Shape a, Shape b);
// The shape seen through p' = (p - offset) * (1/scale), with x slanted by `shear` per unit of height.
Shape Place(Shape s, Vec2 offset, Vec2 scale, float shear = 0.0f);
// Grown (positive) or shrunk (negative) by d.
Shape Grow(Shape s, float d);

}  // namespace artgen
