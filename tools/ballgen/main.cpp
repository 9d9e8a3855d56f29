// ballgen OUT.raw: draws the relief scene's light mask, 256x256 bytes, 0 = no
// light. The light map is a spot of radius 128 around (128, 128) that grows
// bright again in the corners; the mask keeps an eight-rayed sparkle with a
// halo ring and a centre of small dark facets, and cuts everything else.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 256;
constexpr double kPi = 3.14159265358979323846;

// Radius of an eight-rayed sparkle at angle a: four long rays on the axes,
// four shorter ones on the diagonals, with concave flanks.
double StarRadius(double a) {
  const double quarter = kPi / 2;
  const double toAxis = std::fabs(std::remainder(a, quarter));        // 0 .. pi/4
  const double toDiagonal = std::fabs(std::remainder(a - kPi / 4, quarter));
  const double axis = std::pow(std::max(0.0, 1 - toAxis / 0.5), 2.2);
  const double diagonal = std::pow(std::max(0.0, 1 - toDiagonal / 0.4), 2.2);
  return std::max({34.0, 34 + 86 * axis, 34 + 52 * diagonal});
}

bool Lit(double x, double y) {
  const double r = std::hypot(x, y);
  if (r > 122) return false;                      // no corners, no outer rim
  if (r >= 100 && r <= 105) return true;          // halo ring
  if (r > StarRadius(std::atan2(y, x))) return false;
  if (r < 30 && r > 5) {
    // Facets: a hexagonal lattice of dark dots, 8 pixels apart.
    const double s = 8, h = s * std::sqrt(3.0) / 2;
    const double row = std::round(y / h);
    const double shift = std::fmod(std::fabs(row), 2.0) == 1.0 ? s / 2 : 0;
    const double col = std::round((x - shift) / s);
    const double dx = x - (col * s + shift), dy = y - row * h;
    if (dx * dx + dy * dy < 2.0 * 2.0) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ballgen OUT.raw\n");
    return 2;
  }
  std::vector<uint8_t> mask(kSize * kSize);
  for (int row = 0; row < kSize; ++row)
    for (int col = 0; col < kSize; ++col)
      mask[row * kSize + col] = Lit(col - 128 + 0.5, row - 128 + 0.5) ? 255 : 0;
  const std::string out = argv[1], temp = out + ".part";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f || std::fwrite(mask.data(), 1, mask.size(), f) != mask.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "ballgen: cannot write %s\n", out.c_str());
    std::remove(temp.c_str());
    return 1;
  }
  std::error_code ec;
  std::filesystem::rename(temp, out, ec);
  if (ec) {
    std::fprintf(stderr, "ballgen: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
