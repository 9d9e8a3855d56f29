/*
 * Pins the work arena's memory layout: one test compares buffer offsets with fixed byte counts,
 * the other lays views over a real block and measures the distances between their pointers.
 */
#include <gtest/gtest.h>

#include "framework/work_arena.h"

namespace framework {
namespace {

// Start offsets of every buffer in the block, as the layout fixes them.
TEST(WorkArenaLayout, BufferOffsets) {
  struct Case { Buffer buffer; uint32_t offset; };
  // Count closes the table as the end of the last buffer: SpareTexture at 10308328 plus its 135168
  // bytes gives 10443496.
  const Case cases[] = {
      {Buffer::MarbleTexture, 0},          {Buffer::NebulaTexture, 135168},
      {Buffer::TealMixTexture, 675840},    {Buffer::FrameBuffer, 811008},
      {Buffer::SmallMaps, 1284096},        {Buffer::PlayerWorkArea, 1589248},
      {Buffer::LargeTunnelMap, 1878016},   {Buffer::FlowerTable, 3426304},
      {Buffer::ZBuffer, 4454400},          {Buffer::FadeTable, 5473376},
      {Buffer::CameraPath, 9671776},       {Buffer::DissolveMap, 10227432},
      {Buffer::SpareTexture, 10308328},    {Buffer::Count, 10443496},
  };
  for (const auto& c : cases) EXPECT_EQ(BufferOffset(c.buffer), c.offset) << static_cast<int>(c.buffer);
}

TEST(WorkArenaLayout, ViewsPointIntoOneBlock) {
  // Static because the block exceeds ten million bytes, too much for a typical stack.
  static uint8_t block[kWorkArenaBytes];
  const WorkArena a = LayOutWorkArena(block, 0x200000);
  // A small map is 320 x 200 two-byte entries, 128000 bytes, so the disc map directly follows the
  // tunnel map.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(a.SmallDiscMap) - reinterpret_cast<uint8_t*>(a.SmallTunnelMap), 128000);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(a.LargeDiscMap) - reinterpret_cast<uint8_t*>(a.LargeTunnelMap), 512000);
  // FlowerTable's rows 400-479 lie in the first 200,704 bytes of ZBuffer.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(a.FlowerTable) + kFlowerTableBytes - 200704,
            reinterpret_cast<uint8_t*>(a.ZBuffer));
  EXPECT_EQ(reinterpret_cast<uint8_t*>(a.SpareTexture) + 135168, block + kBuffersTotal);
}

}  // namespace
}  // namespace framework
