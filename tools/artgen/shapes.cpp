/*
 * Builds shapes as closures that map a point to a signed distance. Primitives capture their
 * geometry, while combinators own the shapes passed to them and call these again at each
 * evaluation, so cost grows with nesting. Nothing is cached or shared between calls.
 */
#include "shapes.h"

#include <utility>

namespace artgen {

Shape Box(float x0, float y0, float x1, float y1) {
  return RoundBox(x0, y0, x1, y1, 0, 0, 0, 0);
}

Shape RoundBox(float x0, float y0, float x1, float y1, float tl, float tr, float br, float bl) {
  const Vec2 c{(x0 + x1) * 0.5f, (y0 + y1) * 0.5f};
  const Vec2 half{(x1 - x0) * 0.5f, (y1 - y0) * 0.5f};
  return [=](Vec2 p) {
    const Vec2 d = p - c;
    const float r = d.x < 0 ? (d.y < 0 ? tl : bl) : (d.y < 0 ? tr : br);
    // Shrinking the box by r and subtracting r at the end rounds the corner. For a 10x10 box with
    // r = 2, its corner point gives qx = qy = 2 and a distance of 2.83 - 2 = 0.83, so it lies
    // outside.
    const float qx = Abs(d.x) - half.x + r, qy = Abs(d.y) - half.y + r;
    const Vec2 outside{Max(qx, 0.0f), Max(qy, 0.0f)};
    return Min(Max(qx, qy), 0.0f) + Length(outside) - r;
  };
}

Shape Polygon(std::vector<Vec2> v) {
  return [v = std::move(v)](Vec2 p) {
    float d = Dot(p - v[0], p - v[0]);
    float s = 1.0f;
    const size_t n = v.size();
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
      const Vec2 e = v[j] - v[i], w = p - v[i];
      // Nearest point on the edge, clamped to its ends. Consecutive points must differ, because
      // the edge's squared length is the divisor.
      const Vec2 b = w - e * Clamp01(Dot(w, e) / Dot(e, e));
      d = Min(d, Dot(b, b));
      const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
      // Each edge crossed by a horizontal ray from p flips the sign, so an odd number of crossings
      // means inside, whichever way the points wind.
      if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * Sqrt(d);
  };
}

Shape Slant(float yTop, float x0, float x1, float yBottom, float x2, float x3) {
  return Polygon({{x0, yTop}, {x1, yTop}, {x3, yBottom}, {x2, yBottom}});
}

Shape Circle(Vec2 centre, float radius) {
  return [=](Vec2 p) { return Length(p - centre) - radius; };
}

Shape Union(std::vector<Shape> parts) {
  return [parts = std::move(parts)](Vec2 p) {
    float d = 1e9f;
    for (const Shape& s : parts) d = Min(d, s(p));
    return d;
  };
}

Shape Subtract(Shape a, Shape b) {
  return [a = std::move(a), b = std::move(b)](Vec2 p) { return Max(a(p), -b(p)); };
}

Shape Intersect(Shape a, Shape b) {
  return [a = std::move(a), b = std::move(b)](Vec2 p) { return Max(a(p), b(p)); };
}

Shape Place(Shape s, Vec2 offset, Vec2 scale, float shear) {
  // The smaller scale keeps distances from being overstated when the axes differ: at scale (2, 1),
  // a gap of 2 along x is reported as 1.
  const float unit = Min(scale.x, scale.y);
  return [s = std::move(s), offset, scale, shear, unit](Vec2 p) {
    Vec2 q = p - offset;
    q.x += shear * q.y;
    return s({q.x / scale.x, q.y / scale.y}) * unit;
  };
}

Shape Grow(Shape s, float d) {
  return [s = std::move(s), d](Vec2 p) { return s(p) - d; };
}

}  // namespace artgen
