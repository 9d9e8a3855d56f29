/*
 * Turns one block into typed pointers, each the block's base plus a fixed offset. Nothing is
 * allocated or cleared, and the views last only as long as the block. Some views overlap, so the
 * order in which buffers are filled matters.
 */
#include "framework/work_arena.h"

namespace framework {

WorkArena LayOutWorkArena(uint8_t* base, uint32_t linear) {
  WorkArena a;
  a.base = base;
  a.linear = linear;
  // BufferOffset sums the sizes before b, so NebulaTexture lands at 135168. The sizes are
  // multiples of 4, which keeps the 32-bit views aligned when base is.
  auto at = [&](Buffer b) { return base + BufferOffset(b); };
  auto u16 = [&](Buffer b) { return reinterpret_cast<uint16_t*>(at(b)); };
  auto i32 = [&](Buffer b) { return reinterpret_cast<int32_t*>(at(b)); };
  a.MarbleTexture = u16(Buffer::MarbleTexture);
  a.NebulaTexture = u16(Buffer::NebulaTexture);
  a.SoftMarbleTexture = u16(Buffer::SoftMarbleTexture);
  a.MixTexture = u16(Buffer::MixTexture);
  a.TealMarbleTexture = u16(Buffer::TealMarbleTexture);
  a.TealMixTexture = u16(Buffer::TealMixTexture);
  a.FrameBuffer = u16(Buffer::FrameBuffer);
  a.ScratchPicture = u16(Buffer::ScratchPicture);
  a.SparePicture = u16(Buffer::SparePicture);
  a.SmallTunnelMap = u16(Buffer::SmallMaps);
  a.SmallDiscMap = reinterpret_cast<uint16_t*>(at(Buffer::SmallMaps) + kSmallDiscMapOffset);
  a.BannerSprite = u16(Buffer::BannerSprite);
  a.PlayerWorkArea = at(Buffer::PlayerWorkArea);
  a.EmblemSprite = u16(Buffer::EmblemSprite);
  a.LargeTunnelMap = u16(Buffer::LargeTunnelMap);
  // Only the first 4096 bytes lie in this 516096-byte buffer; the map continues into
  // LargeDiscMapRest.
  a.LargeDiscMap = reinterpret_cast<uint16_t*>(at(Buffer::LargeTunnelMap) + kLargeDiscMapOffset);
  a.SpareMap = u16(Buffer::SpareMap);
  // Its 1228800 bytes exceed the 1028096-byte buffer, so the last 200704 share memory with the
  // start of ZBuffer.
  a.FlowerTable = reinterpret_cast<uint32_t*>(at(Buffer::FlowerTable));
  a.ZBuffer = i32(Buffer::ZBuffer);
  a.RadialTable = i32(Buffer::RadialTable);
  a.ProjectedVertices = i32(Buffer::ProjectedVertices);
  a.VertexUV = i32(Buffer::VertexUV);
  a.WorldMesh = at(Buffer::WorldMesh);
  a.GlowRamp = at(Buffer::GlowRamp);
  a.FadeTable = u16(Buffer::FadeTable);
  a.CameraPath = i32(Buffer::CameraPath);
  a.ReliefTexture = u16(Buffer::ReliefTexture);
  a.BumpTable = u16(Buffer::BumpTable);
  a.LightMap = u16(Buffer::LightMap);
  a.DissolveMap = at(Buffer::DissolveMap);
  a.SpareTexture = u16(Buffer::SpareTexture);
  return a;
}

}  // namespace framework
