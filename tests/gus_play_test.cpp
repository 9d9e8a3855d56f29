// The card's output leaving the PC: the WAV writer, and mxmtool play as a
// user runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/wav_writer.h"
#include "support/mxm_builder.h"
#include "support/wav_file.h"

namespace {

namespace fs = std::filesystem;

using testwav::ReadWav;
using testwav::Wav;

fs::path TempDir(const std::string& name) {
  // One folder per process: other runs of the tests may be going on at the same time.
  fs::path d = fs::temp_directory_path() / ("horizon-sound-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

TEST(WavWriter, LongestStretchSetsTheRateOthersAreConverted) {
  const fs::path dir = TempDir("wav");
  const fs::path out = dir / "card.wav";
  host::WavWriter w;
  std::string error;
  ASSERT_TRUE(w.Open(out.string(), error)) << error;
  std::vector<int16_t> quiet(2 * 4410, 0), music(2 * 30870);
  for (size_t i = 0; i < music.size(); ++i) music[i] = static_cast<int16_t>(i * 37);
  w.Put(quiet.data(), 4410, 14);   // 0.1 s before the music
  w.Put(music.data(), 30870, 20);  // 1 s at 30870 Hz
  w.Put(quiet.data(), 4410, 14);   // 0.1 s after
  EXPECT_FALSE(fs::exists(out));   // nothing under the name before it is complete
  ASSERT_TRUE(w.Close(error)) << error;
  EXPECT_FALSE(fs::exists(dir / "card.wav.part"));
  Wav wav;
  ASSERT_TRUE(ReadWav(out, wav));
  EXPECT_EQ(wav.rate, 30870u);
  EXPECT_EQ(wav.channels, 2u);
  EXPECT_EQ(wav.bits, 16u);
  EXPECT_NEAR(static_cast<double>(wav.samples.size() / 2), 30870 * 1.2, 30);  // the time is kept
  // The music itself goes in untouched, after the converted lead-in.
  const auto at = std::search(wav.samples.begin(), wav.samples.end(), music.begin() + 2, music.begin() + 200);
  ASSERT_NE(at, wav.samples.end());
  EXPECT_TRUE(std::equal(music.begin() + 2, music.end(), at));
  fs::remove_all(dir);
}

TEST(WavWriter, RatesRoundToTheNearestHertz) {
  EXPECT_EQ(host::WavWriter::FileRate(14), 44100u);
  EXPECT_EQ(host::WavWriter::FileRate(16), 38588u);  // 38587.5
  EXPECT_EQ(host::WavWriter::FileRate(32), 19294u);  // 19293.75
  EXPECT_EQ(host::WavWriter::FileRate(28), 22050u);
}

TEST(WavWriter, UnwritablePlaceIsRefused) {
  host::WavWriter w;
  std::string error;
  EXPECT_FALSE(w.Open("/nonexistent-dir/x.wav", error));
  EXPECT_NE(error.find("/nonexistent-dir/x.wav"), std::string::npos);
}

int RunTool(const std::string& cmd) {
  const int status = std::system((cmd + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A four-channel module of looped sine notes, played to a WAV file.
TEST(MxmtoolPlay, WritesTheCardsOutputToAWavFile) {
  const fs::path tool = fs::path(HORIZON_BUILD_DIR) / "mxmtool";
  ASSERT_TRUE(fs::exists(tool)) << "mxmtool is not built";
  mxmtest::Module m;
  m.samples8.resize(80);
  for (size_t i = 0; i < 80; ++i)
    m.samples8[i] = static_cast<uint8_t>(static_cast<int8_t>(std::lround(100 * std::sin(static_cast<double>(i) * M_PI / 32))));
  m.instruments.push_back(mxmtest::Instrument::Simple(0, 64));
  m.instruments[0].samples[0].mode = 0x08;
  m.patterns.push_back(mxmtest::Pattern(8).At(0, mxmtest::Ev(0).Note(49, 1)).At(4, mxmtest::Ev(1).Note(61, 1)));
  const fs::path dir = TempDir("play");
  const std::vector<uint8_t> file = m.Build();
  std::ofstream(dir / "song.mxm", std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                          static_cast<std::streamsize>(file.size()));
  ASSERT_EQ(RunTool(tool.string() + " play " + (dir / "song.mxm").string() + " --wav " + (dir / "out.wav").string() +
                " --seconds 1.5"),
            0);
  Wav wav;
  ASSERT_TRUE(ReadWav(dir / "out.wav", wav));
  EXPECT_EQ(wav.rate, 44100u);  // four channels: the card runs its 14 voices
  EXPECT_NEAR(static_cast<double>(wav.samples.size() / 2), 1.5 * 44100, 44100 * 0.011);
  int peak = 0;
  for (int16_t s : wav.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  EXPECT_GT(peak, 2000);

  // Without --seconds the song plays until it loops: 8 rows of 6 ticks at 125 beats per minute,
  // from the second tick, where the first row's notes reach the card.
  ASSERT_EQ(RunTool(tool.string() + " play " + (dir / "song.mxm").string() + " --wav " + (dir / "loop.wav").string()), 0);
  ASSERT_TRUE(ReadWav(dir / "loop.wav", wav));
  EXPECT_NEAR(static_cast<double>(wav.samples.size() / 2) / 44100, 47 * 23868.0 / 1193182, 0.03);

  EXPECT_EQ(RunTool(tool.string() + " play " + (dir / "missing.mxm").string() + " --wav " + (dir / "x.wav").string()), 1);
  EXPECT_FALSE(fs::exists(dir / "x.wav"));
  fs::remove_all(dir);
}

}  // namespace
