// Golden frames of the tunnel parts: a headless run of the real program over
// a short song (every order one pattern of 32 silent rows at speed 1, tempo
// 255, so that the whole sequence passes in seconds), each FrameBuffer dumped
// at PresentFrame, the frames of the tunnel parts hashed and compared with the
// recorded values in tests/golden/tunnels.txt.
//
// HORIZON_REGENERATE_GOLDEN=1 rewrites the recorded file instead; do that only
// when a change of the pictures is meant.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/mxm_builder.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(HORIZON_SOURCE_DIR) / "tests" / "golden" / "tunnels.txt";
const std::set<int> kTunnelParts = {6, 7, 8, 9, 11, 13, 20};
constexpr const char* kFrameCost = "150";  // ms of virtual time per frame: a few steps per frame

int RunHorizon(const std::string& args) {
  const std::string cmd = std::string(HORIZON_BINARY) + " --headless " + args + " >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool BinaryDumpsFrames() {
  const std::string cmd = std::string(HORIZON_BINARY) + " --help 2>&1 | grep -q -- --dump-frames";
  return std::system(cmd.c_str()) == 0;
}

// 44 orders of one silent 32-row pattern: past order 40 every order has a row 30.
std::vector<uint8_t> ShortSong() {
  mxmtest::Module m;
  m.speed = 1;
  m.tempo = 255;
  m.instruments.push_back(mxmtest::Instrument::Simple(0, 64));
  m.samples8.assign(64, 0);
  m.patterns.push_back(mxmtest::Pattern(32));
  m.orders.assign(44, 0);
  return m.Build();
}

int PartOf(const std::string& line) {
  const auto at = line.find("\"part\":");
  return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 7);
}

uint64_t Fnv1a(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

TEST(TunnelsGolden, FramesOfTheTunnelPartsMatchTheRecord) {
  if (!BinaryDumpsFrames()) GTEST_SKIP() << "the program has no --dump-frames yet";
  const bool regenerate = std::getenv("HORIZON_REGENERATE_GOLDEN") != nullptr;
  if (!regenerate && !fs::exists(kGolden)) GTEST_SKIP() << "no recorded frames: run with HORIZON_REGENERATE_GOLDEN=1";

  const fs::path dir = fs::temp_directory_path() / ("horizon-tunnels-golden-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  fs::create_directories(dir / "dumps");
  {
    const std::vector<uint8_t> song = ShortSong();
    std::ofstream(dir / "data" / "module.mxm", std::ios::binary)
        .write(reinterpret_cast<const char*>(song.data()), static_cast<std::streamsize>(song.size()));
    const std::string ball(65536, '\x40');
    std::ofstream(dir / "data" / "ball.raw", std::ios::binary) << ball;
  }
  ASSERT_EQ(RunHorizon("--data " + (dir / "data").string() + " --frame-cost " + kFrameCost + " --dump-frames " +
                (dir / "dumps").string() + " --log-frames " + (dir / "log").string()),
            0);

  // Frame n of the log is dump n: both count the presented frames from 1.
  std::ostringstream got;
  std::ifstream log(dir / "log");
  std::string line;
  int frame = 0, kept = 0;
  std::set<int> partsSeen;
  while (std::getline(log, line)) {
    ++frame;
    const int part = PartOf(line);
    if (!kTunnelParts.count(part)) continue;
    char name[32];
    std::snprintf(name, sizeof name, "%06d.rgb565", frame);
    std::ifstream dump(dir / "dumps" / name, std::ios::binary);
    ASSERT_TRUE(dump) << name;
    const std::string bytes((std::istreambuf_iterator<char>(dump)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 153600u) << name;
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(bytes)));
    got << frame << ' ' << part << ' ' << hash << '\n';
    partsSeen.insert(part);
    ++kept;
  }
  fs::remove_all(dir);
  EXPECT_EQ(partsSeen, kTunnelParts) << "every tunnel part presented frames";

  if (regenerate) {
    fs::create_directories(kGolden.parent_path());
    std::ofstream(kGolden) << got.str();
    std::printf("recorded %d frames in %s\n", kept, kGolden.string().c_str());
    return;
  }
  std::ifstream recorded(kGolden);
  const std::string want((std::istreambuf_iterator<char>(recorded)), std::istreambuf_iterator<char>());
  // Line by line, so that a failure names the first frame that differs.
  std::istringstream a(got.str()), b(want);
  std::string la, lb;
  int n = 0;
  while (true) {
    const bool ha = static_cast<bool>(std::getline(a, la)), hb = static_cast<bool>(std::getline(b, lb));
    if (!ha && !hb) break;
    ++n;
    ASSERT_EQ(la, lb) << "line " << n << " (frame part hash) of " << kGolden.string();
  }
}

}  // namespace
