// Golden frames of the 3D scenes and the relief: the torus flight around the
// ball-shaped torus (part 10) and inside the ring (part 15), the greetings
// (part 19, in the 320x240 mode) and the relief light (parts 14 and 21), from a
// headless run of the real program over a short silent song. Every 4th frame of
// each scene and its last one are hashed, so the record holds the opening, the
// middle and the closing of each, and compared with tests/golden/scenes.txt.
// The light path starts afresh in each relief run, so the two runs record the
// same first pictures.
//
// HORIZON_REGENERATE_GOLDEN=1 rewrites the recorded file instead; do that only
// when a change of the pictures is meant.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/golden_run.h"

namespace {

const golden::fs::path kGolden = golden::fs::path(HORIZON_SOURCE_DIR) / "tests" / "golden" / "scenes.txt";
constexpr const char* kFrameCost = "150";  // ms of virtual time per frame: 3 steps of the torus, 4 of the relief
constexpr int kEvery = 4;

struct Scene {
  int part;
  const char* name;
  int fewestFrames;  // below this the record would miss a phase or the light's path
};
const Scene kScenes[] = {
    {10, "torus flight around the ball", 40},
    {14, "first relief light", 10},
    {15, "torus flight inside the ring", 40},
    {19, "greetings", 70},
    {21, "second relief light", 10},
};

// 22 silent orders of 32 rows (0.31 s each), four of them long, so that each
// part that ends on an order position starts before it: order 10 lasts through
// the first torus flight, 14 through the second one and the greetings, and 13
// and 20 through the closing of the tunnel before each relief and some 20
// frames of the relief itself.
std::vector<uint8_t> SceneSong() {
  std::vector<uint32_t> rows(22, 32);
  rows[10] = 1280;
  rows[13] = 480;
  rows[14] = 2400;
  rows[20] = 480;
  return golden::SilentSong(rows);
}

std::string HashOf(const std::string& line) { return line.substr(line.rfind(' ') + 1, 16); }
const std::string kBlack = golden::Hash(std::string(golden::kFrameBytes, '\0'));

TEST(ScenesGolden, FramesOfTheScenesMatchTheRecord) {
  if (const auto why = golden::MissingRecord(kGolden)) FAIL() << *why;

  golden::Run run("scenes");
  ASSERT_EQ(run.Play(SceneSong(), kFrameCost), 0);

  std::map<int, std::vector<int>> framesOf;  // part -> its presented frames
  for (int frame = 1; frame <= static_cast<int>(run.Parts().size()); ++frame)
    framesOf[run.Parts()[frame - 1]].push_back(frame);

  std::string got;
  for (const Scene& scene : kScenes) {
    const std::vector<int>& frames = framesOf[scene.part];
    ASSERT_GE(frames.size(), static_cast<size_t>(scene.fewestFrames)) << scene.name;
    std::string previous;
    for (size_t i = 0; i < frames.size(); ++i) {
      if (i % kEvery != 0 && i + 1 != frames.size()) continue;
      const std::string line = run.Line(frames[i]);
      ASSERT_FALSE(line.empty()) << "no whole dump of frame " << frames[i];
      // The camera or the light moves on every frame: a repeated picture is a
      // scene standing still, unless the dissolve has made both black.
      if (HashOf(line) != kBlack) EXPECT_NE(HashOf(line), HashOf(previous)) << scene.name << ", frame " << frames[i];
      previous = line;
      got += line;
    }
  }
  golden::MatchRecord(kGolden, got);
}

}  // namespace
