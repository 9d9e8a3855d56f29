// Headroom: the card adds its voices unattenuated, so converted modules are
// given room below its full scale. Played through the card they clip no more
// than libxmp (the library of the xmp player) renders the same XM files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/wav_file.h"
#include "xm/xm_writer.h"

#ifdef HORIZON_LIBXMP
#include <xmp.h>
#endif

namespace {

namespace fs = std::filesystem;
using testrun::Quoted;

constexpr double kSeconds = 20;

fs::path TempDir(const std::string& name) {
  fs::path d = fs::temp_directory_path() / ("horizon-headroom-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// mxmtool convert (with `options`), then play for kSeconds to a WAV file, as
// a user does; the clipped samples of that, or -1 when a step failed.
long ClippedThroughTheCard(const fs::path& xm, const std::string& options, const fs::path& dir) {
  const std::string tool = std::string(HORIZON_MXMTOOL) + " ";
  const fs::path mxm = dir / "module.mxm", wav = dir / "card.wav";
  if (testrun::RunCommand(tool + "convert --quiet " + options + " " + Quoted(xm.string()) + " " + Quoted(mxm.string()))
          .code != 0 &&
      testrun::RunCommand(tool + "convert --quiet --fit " + options + " " + Quoted(xm.string()) + " " +
                          Quoted(mxm.string()))
              .code != 0)
    return -1;
  if (testrun::RunCommand(tool + "play " + Quoted(mxm.string()) + " --wav " + Quoted(wav.string()) + " --seconds " +
                          std::to_string(kSeconds))
          .code != 0)
    return -1;
  testwav::Wav w;
  return testwav::ReadWav(wav, w) ? static_cast<long>(testwav::ClippedSamples(w)) : -1;
}

// libxmp's clipped samples over the same seconds, at 44.1 kHz with its
// defaults; -1 without libxmp or when it refuses the file.
long ClippedByLibxmp(const fs::path& xm) {
#ifdef HORIZON_LIBXMP
  std::ifstream in(xm, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  xmp_context ctx = xmp_create_context();
  if (xmp_load_module_from_memory(ctx, bytes.data(), static_cast<long>(bytes.size())) < 0) {
    xmp_free_context(ctx);
    return -1;
  }
  xmp_start_player(ctx, 44100, 0);
  long clipped = 0;
  for (size_t frames = 0; frames < kSeconds * 44100 && xmp_play_frame(ctx) == 0;) {
    xmp_frame_info fi;
    xmp_get_frame_info(ctx, &fi);
    const auto* pcm = static_cast<const int16_t*>(fi.buffer);
    for (int k = 0; k < fi.buffer_size / 2; ++k) clipped += pcm[k] == 32767 || pcm[k] == -32768;
    frames += static_cast<size_t>(fi.buffer_size / 4);
  }
  xmp_end_player(ctx);
  xmp_release_module(ctx);
  xmp_free_context(ctx);
  return clipped;
#else
  (void)xm;
  return -1;
#endif
}

// Four sustained sine voices at full volume in the middle, a chord as a pad
// or an organ part plays it: more than the card's full scale without headroom.
TEST(ConvertHeadroom, AFullChordStaysBelowTheCardsFullScale) {
  xm::Sample sine;
  sine.type = xm::Sample::kLoopForward;
  sine.loopLength = 640;
  for (int k = 0; k < 640; ++k) sine.data.push_back(static_cast<int16_t>(std::lround(120 * std::sin(2 * M_PI * k / 64))));
  xm::Module m;
  m.channels = 4;
  m.patterns.resize(1);
  m.patterns[0].cells.assign(64 * m.channels, xm::Cell{});
  xm::Instrument organ;
  organ.samples.push_back(sine);
  m.instruments.push_back(organ);
  const uint8_t chord[] = {49, 53, 56, 61};  // C E G c
  for (int c = 0; c < 4; ++c) m.at(0, 0, c) = {chord[c], 1, 0, 0, 0};
  const fs::path dir = TempDir("chord");
  const auto bytes = xm::WriteXm(m);
  std::ofstream(dir / "chord.xm", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  EXPECT_GT(ClippedThroughTheCard(dir / "chord.xm", "--headroom 0", dir), 1000);  // the levels as written
  EXPECT_EQ(ClippedThroughTheCard(dir / "chord.xm", "", dir), 0);
  if (const long peer = ClippedByLibxmp(dir / "chord.xm"); peer >= 0) EXPECT_EQ(peer, 0);
  fs::remove_all(dir);
}

// Every XM module of the game-music packages that scripts/deps.sh installs
// for the tests: the card clips no more than libxmp in their first seconds.
TEST(ConvertHeadroom, RealModulesClipNoMoreThanLibxmp) {
  std::vector<fs::path> modules;
  for (const char* folder : {"/usr/share/games/bomberclone/music", "/usr/share/games/flobopuyo/sfx", "/usr/share/games/ballz"}) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
      if (e.path().extension() == ".xm") modules.push_back(e.path());
  }
  if (modules.empty()) GTEST_SKIP() << "needs Debian's bomberclone-data, flobopuyo and ballz-data (scripts/deps.sh test)";
#ifndef HORIZON_LIBXMP
  GTEST_SKIP() << "built without libxmp (Debian's libxmp-dev)";
#endif
  const fs::path dir = TempDir("real");
  for (const fs::path& xm : modules) {
    const long ours = ClippedThroughTheCard(xm, "", dir), peer = ClippedByLibxmp(xm);
    ASSERT_GE(ours, 0) << xm;
    ASSERT_GE(peer, 0) << xm;
    EXPECT_LE(ours, peer) << xm;
  }
  fs::remove_all(dir);
}

}  // namespace
