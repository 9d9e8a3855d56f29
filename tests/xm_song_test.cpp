// The demo's own song and light mask, as the build makes them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "xm/mxm_writer.h"
#include "xm/xm_reader.h"

namespace {

std::vector<uint8_t> Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::filesystem::path kData = std::filesystem::path(HORIZON_BUILD_DIR) / "data";

TEST(DemoSong, FitsTheShowAndThePlayer) {
  const auto bytes = Slurp(kData / "quartz-horizon.xm");
  xm::Module m;
  std::string error;
  ASSERT_TRUE(xm::ReadXm(bytes.data(), bytes.size(), m, error)) << error;
  EXPECT_LE(m.channels, 14) << "more voices would lower the card's rate below 44.1 kHz";
  // The last part ends when order 21 is reached, so the song must get there.
  EXPECT_GE(m.songLength, 22);
  // Every position 6 to 8 seconds (no speed or tempo changes in the patterns), 2.5 to 3.5 minutes in all.
  double total = 0;
  for (int k = 0; k < m.songLength; ++k) {
    const xm::Pattern& p = m.patterns.at(m.orders[k]);
    for (const xm::Cell& c : p.cells) EXPECT_NE(c.effect, 0x0F) << "order " << k;
    const double seconds = p.rows * m.speed * 2.5 / m.tempo;
    EXPECT_GE(seconds, 6.0) << "order " << k;
    EXPECT_LE(seconds, 8.0) << "order " << k;
    total += seconds;
  }
  EXPECT_GE(total, 150.0);
  EXPECT_LE(total, 210.0);
  // The player plays all of it.
  std::vector<uint8_t> mxm;
  xm::ConvertReport report;
  ASSERT_TRUE(xm::WriteMxm(m, mxm, report, error)) << error;
  EXPECT_TRUE(report.effects.empty()) << xm::FormatReport(report);
  EXPECT_TRUE(report.notes.empty()) << xm::FormatReport(report);
  EXPECT_EQ(Slurp(kData / "module.mxm"), mxm);
}

// The song uses envelopes with sustain and loop, arpeggio, tone portamento and volume slides.
TEST(DemoSong, UsesTheTrackersMeans) {
  const auto bytes = Slurp(kData / "quartz-horizon.xm");
  xm::Module m;
  std::string error;
  ASSERT_TRUE(xm::ReadXm(bytes.data(), bytes.size(), m, error)) << error;
  bool arpeggio = false, porta = false, slide = false, sustain = false, loop = false;
  for (const auto& p : m.patterns)
    for (const auto& c : p.cells) {
      arpeggio |= c.effect == 0 && c.param != 0;
      porta |= c.effect == 3;
      slide |= c.effect == 0x0A || (c.effect == 0x0E && (c.param >> 4 == 0xA || c.param >> 4 == 0xB));
    }
  for (const auto& ins : m.instruments) {
    sustain |= ins.volume.on() && (ins.volume.flags & xm::Envelope::kSustain);
    loop |= ins.volume.on() && (ins.volume.flags & xm::Envelope::kLoop);
  }
  EXPECT_TRUE(arpeggio && porta && slide && sustain && loop);
}

TEST(DemoSong, CompilesToTheSameBytesEveryTime) {
  const auto dir = std::filesystem::temp_directory_path() / ("xm_song_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string song = std::string(HORIZON_SOURCE_DIR) + "/song/quartz-horizon.song";
  for (const char* name : {"a.xm", "b.xm"})
    ASSERT_EQ(std::system((std::string(HORIZON_SONGC) + " " + song + " " + (dir / name).string()).c_str()), 0);
  const auto a = Slurp(dir / "a.xm");
  EXPECT_EQ(a, Slurp(dir / "b.xm"));
  EXPECT_EQ(a, Slurp(kData / "quartz-horizon.xm"));
  std::filesystem::remove_all(dir);
}

TEST(DemoSong, CompilerNamesTheLineOfAMistake) {
  const auto dir = std::filesystem::temp_directory_path() / ("xm_song_test_bad_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "bad.song") << "song \"x\"\nchannels 2\nclip a 16\n  0 C-4 Q\nend\n";
  const std::string cmd = std::string(HORIZON_SONGC) + " " + (dir / "bad.song").string() + " " +
                          (dir / "bad.xm").string() + " 2>" + (dir / "err").string();
  EXPECT_NE(std::system(cmd.c_str()), 0);
  const auto err = Slurp(dir / "err");
  EXPECT_NE(std::string(err.begin(), err.end()).find("bad.song:4: 'Q' is not a note"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.xm"));
  std::filesystem::remove_all(dir);
}

// The light map is bright again in the corners past radius 128; the mask
// keeps light only inside the spot, around a lit centre.
TEST(LightMask, MasksTheCornersAndLightsTheCentre) {
  const auto mask = Slurp(kData / "ball.raw");
  ASSERT_EQ(mask.size(), 65536u);
  int lit = 0;
  for (int row = 0; row < 256; ++row)
    for (int col = 0; col < 256; ++col) {
      const bool on = mask[row * 256 + col] != 0;
      lit += on;
      if (std::hypot(128 - col, 128 - row) >= 126) EXPECT_FALSE(on) << row << "," << col;
    }
  EXPECT_TRUE(mask[128 * 256 + 128] && mask[128 * 256 + 127]);
  EXPECT_GT(lit, 8000);
  EXPECT_LT(lit, 40000);
}

}  // namespace
