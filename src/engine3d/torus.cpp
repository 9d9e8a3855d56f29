/*
 * Fills the two arena tables that the scene reads every frame: WorldMesh with vertices, triangle
 * indices and texture coordinates, and CameraPath with its records. Each mesh section is computed
 * in a local array and then copied to its byte offset. The two builders share no data, so either
 * may run first.
 */
#include "engine3d/torus.h"

#include <cstring>

#include "engine3d/fixed.h"
#include "engine3d/scene.h"
#include "framework/work_arena.h"
#include "math/hmath.h"

namespace engine3d {

namespace {

using framework::gArena;

// The stored step constants, close to 2pi/26, 2pi/30, 2pi/100, 2pi/108 and 2pi/154.
constexpr double kTubeStep = 0.2416609;
constexpr double kRingStep = 0.2094395;
constexpr double kPathStep = 0.0628318;
constexpr double kHeightStep = 0.0581776;
constexpr double kSwayStep = 0.0407999;
constexpr double kRadianToTenth = 572.957795;

// Point 26 falls back on point 0 and ring 30 on ring 0. The repeated vertices let u and v run on
// across the seams instead of jumping back.
constexpr int kRings = 32, kPoints = 27;

}  // namespace

void BuildTorus(int32_t R, int32_t K) {
  uint8_t* mesh = gArena.WorldMesh;

  // The tube's angle theta = i * kTubeStep is the same on every ring.
  double sinTheta[kPoints], cosTheta[kPoints];
  for (int i = 0; i < kPoints; ++i) hmath::SinCos(i * kTubeStep, sinTheta[i], cosTheta[i]);

  int16_t vertices[kRings * kPoints * 3];
  int16_t* v = vertices;
  for (int j = 0; j < kRings; ++j) {
    double sinPhi, cosPhi;
    hmath::SinCos(j * kRingStep, sinPhi, cosPhi);
    for (int i = 0; i < kPoints; ++i) {
      // Distance from the torus axis. |R| + |K| must stay within 32767, or the casts below keep
      // only the low 16 bits.
      const double rho = R * cosTheta[i] + K;
      *v++ = static_cast<int16_t>(RoundEven(rho * cosPhi));
      *v++ = static_cast<int16_t>(RoundEven(1900.0 * sinTheta[i]));
      *v++ = static_cast<int16_t>(RoundEven(rho * sinPhi));
    }
  }
  std::memcpy(mesh + engine3d::kMeshVerticesAt, vertices, sizeof vertices);

  int16_t triangles[(kRings - 1) * (kPoints - 1) * 6];
  int16_t* t = triangles;
  for (int j = 0; j < kRings - 1; ++j) {
    for (int i = 0; i < kPoints - 1; ++i) {
      const int a = kPoints * j + i;
      // a + 27 is the same point on the next ring. For j = 1, i = 0 the quad gives 27, 28, 55 and
      // 27, 55, 54: one shared diagonal, one winding. The largest index is 863, the last vertex.
      const int corners[6] = {a, a + 1, a + 28, a, a + 28, a + 27};
      for (int c : corners) *t++ = static_cast<int16_t>(c);
    }
  }
  std::memcpy(mesh + engine3d::kMeshTrianglesAt, triangles, sizeof triangles);

  // Ring j of the mesh takes v from ring j + 15: 255 texels in, 17 per ring.
  int32_t coords[(kRings + 1) * kPoints * 2];
  int32_t* c = coords;
  for (int j = 15; j <= 47; ++j) {
    for (int i = 0; i < kPoints; ++i) {
      *c++ = i * 5021;  // 8 fraction bits
      *c++ = j * 4352;
    }
  }
  std::memcpy(mesh + engine3d::kMeshTexCoordsAt, coords, sizeof coords);
}

void BuildCameraPath() {
  int32_t* out = gArena.CameraPath;
  // t = 300 is three whole turns of kPathStep, so the first record has px = 0 and pz = -2600.
  for (int t = 300; t < 300 + static_cast<int>(engine3d::kCameraRecords); ++t, out += 5) {
    double sinPath, cosPath, sinHeight, cosHeight;
    hmath::SinCos(t * kPathStep, sinPath, cosPath);
    hmath::SinCos(t * kHeightStep, sinHeight, cosHeight);
    const int32_t px = RoundEven(-2600.0 * sinPath);
    const int32_t pz = RoundEven(-2600.0 * cosPath);
    const int32_t h = RoundEven(1050.0 * cosHeight);
    const int32_t gx = RoundEven(1550.0 * hmath::Sin(t * kSwayStep));
    const int32_t gz = RoundEven(hmath::Fabs(1550.0 * sinHeight));
    const double ax = gx + px, az = gz + pz;  // from the camera to the target
    // Measured from the +z axis towards +x: a target straight along +x gives 900.
    const int32_t yaw = RoundEven(hmath::Atan2(ax, az) * kRadianToTenth);
    const int32_t dh = RoundEven(hmath::Sqrt(az * az + ax * ax));
    // dh is never negative, so the pitch stays within -900 to 900; a target with positive h gets a
    // negative pitch.
    const int32_t pitch = -RoundEven(hmath::Atan2(static_cast<double>(h), static_cast<double>(dh)) * kRadianToTenth);
    const engine3d::CameraRecord r{px, 0, pz, yaw, pitch};
    std::memcpy(out, &r, sizeof r);
  }
}

}  // namespace engine3d
