// Golden frames of the tunnel parts: a headless run of the real program over
// a short song (every order one pattern of 32 silent rows at speed 1, tempo
// 255, so that the whole sequence passes in seconds), each FrameBuffer dumped
// at PresentFrame, the frames of the tunnel parts hashed and compared with the
// recorded values in tests/golden/tunnels.txt.
//
// HORIZON_REGENERATE_GOLDEN=1 rewrites the recorded file instead; do that only
// when a change of the pictures is meant.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "demo/part_table.h"
#include "support/golden_run.h"

namespace {

const golden::fs::path kGolden = golden::fs::path(HORIZON_SOURCE_DIR) / "tests" / "golden" / "tunnels.txt";
const std::set<int> kTunnelParts = [] {
  std::set<int> tunnels;
  for (const framework::Part& part : framework::kParts)
    if (part.kind == framework::PartKind::Tunnel) tunnels.insert(part.index);
  return tunnels;
}();
constexpr const char* kFrameCost = "150";  // ms of virtual time per frame: a few steps per frame

// 44 orders of one silent 32-row pattern: past order 40 every order has a row 30.
std::vector<uint8_t> ShortSong() { return golden::SilentSong(std::vector<uint32_t>(44, 32)); }

TEST(TunnelsGolden, FramesOfTheTunnelPartsMatchTheRecord) {
  if (const auto why = golden::MissingRecord(kGolden)) FAIL() << *why;

  golden::Run run("tunnels");
  ASSERT_EQ(run.Play(ShortSong(), kFrameCost), 0);

  std::string got;
  std::set<int> partsSeen;
  for (int frame = 1; frame <= static_cast<int>(run.Parts().size()); ++frame) {
    const int part = run.Parts()[frame - 1];
    if (!kTunnelParts.count(part)) continue;
    const std::string line = run.Line(frame);
    ASSERT_FALSE(line.empty()) << "no whole dump of frame " << frame;
    got += line;
    partsSeen.insert(part);
  }
  EXPECT_EQ(partsSeen, kTunnelParts) << "every tunnel part presented frames";
  golden::MatchRecord(kGolden, got);
}

}  // namespace
