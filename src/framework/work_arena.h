// The WorkArena: one block of 12,999,999 bytes, cut at start into 30 fixed
// buffers laid end to end with no gaps. Several steps read or write across
// buffer borders (StripRed 3->4 and 5->6, the large maps 14->15, FlowerTable
// 17->18), so the offsets below are part of the program's behaviour.
#pragma once
#include <cstddef>
#include <cstdint>

namespace framework {

inline constexpr uint32_t kWorkArenaBytes = 12999999;

// Buffer sizes in bytes, in arena order (nominal size + 4096 bytes margin).
enum class Buffer : int {
  MarbleTexture, NebulaTexture, SoftMarbleTexture, MixTexture, TealMarbleTexture,
  TealMixTexture, FrameBuffer, ScratchPicture, SparePicture, SmallMaps,
  BannerSprite, PlayerWorkArea, EmblemSprite, LargeTunnelMap, LargeDiscMapRest,
  SpareMap, FlowerTable, ZBuffer, RadialTable, ProjectedVertices, VertexUV,
  WorldMesh, GlowRamp, FadeTable, CameraPath, ReliefTexture, BumpTable,
  LightMap, DissolveMap, SpareTexture, Count
};

inline constexpr uint32_t kBufferBytes[] = {
  135168, 135168, 135168, 135168, 135168,   // 1-5 textures
  135168,                                   // 6 TealMixTexture
  157696, 157696, 157696,                   // 7-9 FrameBuffer, ScratchPicture, SparePicture
  260096,                                   // 10 SmallTunnelMap + SmallDiscMap
  45056, 266240, 22528,                     // 11-13 BannerSprite, PlayerWorkArea, EmblemSprite
  516096, 516096, 516096,                   // 14-16 LargeTunnelMap, rest of LargeDiscMap, SpareMap
  1028096,                                  // 17 FlowerTable (runs on into ZBuffer)
  311296, 311296,                           // 18-19 ZBuffer, RadialTable
  224096, 24096, 44096,                     // 20-22 ProjectedVertices, VertexUV, WorldMesh
  104096, 4198400, 28296,                   // 23-25 GlowRamp, FadeTable, CameraPath
  132096, 260096, 135168,                   // 26-28 ReliefTexture, BumpTable, LightMap
  80896, 135168,                            // 29-30 DissolveMap, SpareTexture
};
static_assert(sizeof(kBufferBytes) / sizeof(kBufferBytes[0]) == static_cast<int>(Buffer::Count));

constexpr uint32_t BufferOffset(Buffer b) {
  uint32_t off = 0;
  for (int i = 0; i < static_cast<int>(b); ++i) off += kBufferBytes[i];
  return off;
}
inline constexpr uint32_t kBuffersTotal = BufferOffset(Buffer::Count);
static_assert(kBuffersTotal == 10443496, "the 30 buffers take the first 10,443,496 bytes");
static_assert(kBuffersTotal <= kWorkArenaBytes);
static_assert(BufferOffset(Buffer::FrameBuffer) == 6 * 135168);
static_assert(BufferOffset(Buffer::ZBuffer) - BufferOffset(Buffer::FlowerTable) == 1028096);

// Byte offsets that the layout fixes inside buffers.
inline constexpr uint32_t kSmallDiscMapOffset = 128000;   // after SmallTunnelMap
inline constexpr uint32_t kLargeDiscMapOffset = 512000;   // after LargeTunnelMap
inline constexpr uint32_t kFlowerTableBytes = 1228800;    // 640x480 32-bit entries

// Typed views of the buffers, recorded by DemoMain once it has the block.
// All point into the one block; nothing here owns memory.
struct WorkArena {
  uint8_t* base = nullptr;      // start of the block
  uint32_t linear = 0;          // its linear address in the virtual PC

  uint16_t* MarbleTexture = nullptr;      // 256x256 RGB565
  uint16_t* NebulaTexture = nullptr;
  uint16_t* SoftMarbleTexture = nullptr;
  uint16_t* MixTexture = nullptr;
  uint16_t* TealMarbleTexture = nullptr;
  uint16_t* TealMixTexture = nullptr;
  uint16_t* FrameBuffer = nullptr;        // 320x240 RGB565
  uint16_t* ScratchPicture = nullptr;     // 320x240 16-bit
  uint16_t* SparePicture = nullptr;
  uint16_t* SmallTunnelMap = nullptr;     // 320x200 16-bit
  uint16_t* SmallDiscMap = nullptr;       // 128000 bytes after SmallTunnelMap
  uint16_t* BannerSprite = nullptr;       // 320x64 RGB565
  uint8_t* PlayerWorkArea = nullptr;      // 266240 bytes
  uint16_t* EmblemSprite = nullptr;       // 96x96 RGB565
  uint16_t* LargeTunnelMap = nullptr;     // 640x400 16-bit
  uint16_t* LargeDiscMap = nullptr;       // 512000 bytes after LargeTunnelMap
  uint16_t* SpareMap = nullptr;
  uint32_t* FlowerTable = nullptr;        // 640x480 32-bit, runs into ZBuffer
  int32_t* ZBuffer = nullptr;             // 320x240 32-bit depths
  int32_t* RadialTable = nullptr;         // 320x240 32-bit
  int32_t* ProjectedVertices = nullptr;   // per vertex: x (24.8), row, depth
  int32_t* VertexUV = nullptr;            // per vertex: u, v (8 fraction bits)
  uint8_t* WorldMesh = nullptr;           // vertices, triangles, texture coordinates
  uint8_t* GlowRamp = nullptr;            // 100500 bytes
  uint16_t* FadeTable = nullptr;          // 32 x 65536 RGB565
  int32_t* CameraPath = nullptr;          // 1200 records of 5 x int32
  uint16_t* ReliefTexture = nullptr;      // 320x200 RGB565
  uint16_t* BumpTable = nullptr;          // 320x200 16-bit
  uint16_t* LightMap = nullptr;           // 256x256 RGB565
  uint8_t* DissolveMap = nullptr;         // 320x240 bytes
  uint16_t* SpareTexture = nullptr;

  uint8_t* Bytes(Buffer b) const { return base + BufferOffset(b); }
};

// Records the address of every buffer of a block of kWorkArenaBytes bytes.
WorkArena LayOutWorkArena(uint8_t* base, uint32_t linear);

// The arena of the running program (set by DemoMain, or by a test, benchmark or tool).
inline WorkArena gArena;

}  // namespace framework
