// The torus mesh and the camera path of the 3D scenes.
#pragma once
#include <cstdint>

namespace engine3d {

// WorldMesh: 32 rings of 27 vertices, 1612 triangles and 891 texture
// coordinates. R is the tube's horizontal radius, K the distance of the
// tube's centre from the axis (world units); the vertical radius is 1900.
void BuildTorus(int32_t R, int32_t K);

// CameraPath: 1200 records, one turn of a circle of radius 2600 per 100
// records, each looking at a wandering target point.
void BuildCameraPath();

}  // namespace engine3d
