// The WorkArena right after the precalculation, buffer by buffer, against the
// record in tests/golden/arena.txt: every table the program computes (maps,
// flower table, torus, camera path, relief, light map, ...) must come out with
// the same bits on every build, whatever its compiler or C library. A run of
// the real program over the silent song and the flat ball mask of the golden
// frames; one line "buffer name hash" per buffer, and one for the bytes past
// the buffers.
//
// HORIZON_REGENERATE_GOLDEN=1 rewrites the record instead; do that only when a
// change of the tables is meant.
#include <gtest/gtest.h>

#include <string>

#include "framework/work_arena.h"
#include "support/golden_run.h"

namespace {

using framework::Buffer;

const golden::fs::path kGolden = golden::fs::path(HORIZON_SOURCE_DIR) / "tests" / "golden" / "arena.txt";

const char* const kNames[] = {
    "MarbleTexture", "NebulaTexture", "SoftMarbleTexture", "MixTexture", "TealMarbleTexture",
    "TealMixTexture", "FrameBuffer", "ScratchPicture", "SparePicture", "SmallMaps",
    "BannerSprite", "PlayerWorkArea", "EmblemSprite", "LargeTunnelMap", "LargeDiscMapRest",
    "SpareMap", "FlowerTable", "ZBuffer", "RadialTable", "ProjectedVertices",
    "VertexUV", "WorldMesh", "GlowRamp", "FadeTable", "CameraPath",
    "ReliefTexture", "BumpTable", "LightMap", "DissolveMap", "SpareTexture",
};
static_assert(std::size(kNames) == static_cast<size_t>(Buffer::Count));

TEST(ArenaGolden, TheTablesAfterThePrecalculationMatchTheRecord) {
  if (!golden::Regenerating() && !golden::fs::exists(kGolden))
    GTEST_SKIP() << "no recorded arena: run with HORIZON_REGENERATE_GOLDEN=1";
  golden::Run run("arena");
  const std::string arena = run.PrecalculatedArena(golden::SilentSong({32}));
  ASSERT_EQ(arena.size(), framework::kWorkArenaBytes) << "the precalculation run failed";

  std::string got;
  for (int b = 0; b < static_cast<int>(Buffer::Count); ++b) {
    const uint32_t at = framework::BufferOffset(static_cast<Buffer>(b));
    got += std::to_string(b + 1) + ' ' + kNames[b] + ' ' +
           golden::Hash(arena.substr(at, framework::kBufferBytes[b])) + '\n';
  }
  got += "31 rest " + golden::Hash(arena.substr(framework::kBuffersTotal)) + '\n';
  golden::MatchRecord(kGolden, got, "buffer name hash");
}

}  // namespace
