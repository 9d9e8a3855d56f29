// --replay-clock: a run follows the music clock of a frame log, and the crc
// field of the log, through the real binary.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "support/frame_logs.h"

namespace {

using framelogs::FirstDifference;
using framelogs::Horizon;
using framelogs::Lines;
using framelogs::TempDir;

// Through the title's end (its closing frame is not shown) into the word tunnel.
constexpr const char* kStretch = "--escape-at 42";

TEST(ReplayClock, ReproducesTheLogOfARunOnAnySpeedOfPc) {
  TempDir dir("replay");
  for (const char* frameCost : {"0", "9", "23"}) {
    SCOPED_TRACE(std::string("frame cost ") + frameCost + " ms");
    const std::string log = (dir / "run.log").string(), replayed = (dir / "replayed.log").string();
    ASSERT_EQ(Horizon(std::string(kStretch) + " --frame-cost " + frameCost + " --log-frames " + log).code, 0);
    const framelogs::Result r = Horizon("--replay-clock " + log + " --log-frames " + replayed);
    EXPECT_EQ(r.code, 0) << r.out;
    const std::vector<std::string> want = Lines(log);
    ASSERT_GT(want.size(), 1000u);
    EXPECT_EQ(FirstDifference(want, Lines(replayed)), "");
  }
}

TEST(ReplayClock, EndsAfterTheLogsLastFrameAsIfEscapeWereHeld) {
  TempDir dir("replay-end");
  ASSERT_EQ(Horizon(std::string(kStretch) + " --log-frames " + (dir / "run.log").string()).code, 0);
  std::vector<std::string> lines = Lines(dir / "run.log");
  lines.resize(700);
  framelogs::WriteLines(dir / "short.log", lines);
  const framelogs::Result r =
      Horizon("--replay-clock " + (dir / "short.log").string() + " --log-frames " + (dir / "replayed.log").string());
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(FirstDifference(lines, Lines(dir / "replayed.log")), "");
}

// On a slower PC the song can move on to the next row while a frame is being
// presented; the log has the row read after the present.
TEST(ReplayClock, WaitsForTheSongWhereItMovedOnDuringAPresent) {
  TempDir dir("replay-row");
  ASSERT_EQ(Horizon("--escape-at 5 --log-frames " + (dir / "run.log").string()).code, 0);
  std::vector<std::string> lines = Lines(dir / "run.log");
  const auto field = [](const std::string& line, const std::string& name) {
    const size_t at = line.find("\"" + name + "\":") + name.size() + 3;
    return std::make_pair(at, line.find_first_of(",}", at));
  };
  const auto value = [&](const std::string& line, const std::string& name) {
    const auto [at, end] = field(line, name);
    return line.substr(at, end - at);
  };
  int changed = 0;
  for (size_t k = 100; k + 1 < lines.size() && changed < 3; ++k) {
    if (value(lines[k], "order") != value(lines[k + 1], "order") || value(lines[k], "row") == value(lines[k + 1], "row"))
      continue;
    const auto [at, end] = field(lines[k], "row");
    lines[k].replace(at, end - at, value(lines[k + 1], "row"));
    ++changed;
    k += 20;
  }
  ASSERT_EQ(changed, 3);
  framelogs::WriteLines(dir / "slow.log", lines);
  const framelogs::Result r =
      Horizon("--replay-clock " + (dir / "slow.log").string() + " --log-frames " + (dir / "replayed.log").string());
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(FirstDifference(lines, Lines(dir / "replayed.log")), "");
}

TEST(ReplayClock, ALogItCannotFollowIsReportedWithTheFrame) {
  TempDir dir("replay-behind");
  ASSERT_EQ(Horizon("--escape-at 5 --log-frames " + (dir / "run.log").string()).code, 0);
  std::vector<std::string> lines = Lines(dir / "run.log");
  ASSERT_GT(lines.size(), 200u);
  // Frame 200's clock put before frame 199's: no wait can end there.
  const auto clockOf = [](const std::string& line) {
    return std::stoul(line.substr(line.find("\"clock\":") + 8));
  };
  const std::string earlier = std::to_string(clockOf(lines[198]) - 5000);
  const size_t at = lines[199].find("\"clock\":") + 8;
  lines[199].replace(at, lines[199].find(',', at) - at, earlier);
  framelogs::WriteLines(dir / "bad.log", lines);
  // A replay that fails keeps none of its outputs.
  const std::string outputs = " --wav " + (dir / "w.wav").string() + " --log-frames " + (dir / "replayed.log").string();
  const framelogs::Result r = Horizon("--replay-clock " + (dir / "bad.log").string() + outputs);
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("did not follow the clock log"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("frame 200: the log's clock " + earlier + " was already passed"), std::string::npos) << r.out;
  // Nor does one that Escape ends before the log does.
  const framelogs::Result early = Horizon("--escape-at 2 --replay-clock " + (dir / "run.log").string() + outputs);
  EXPECT_EQ(early.code, 2);
  EXPECT_NE(early.out.find("the show ended after "), std::string::npos) << early.out;
  for (const char* name : {"w.wav", "w.wav.part", "replayed.log", "replayed.log.part"})
    EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
}

// A named pipe as the clock log is read to its end; with no writer it reads
// as empty at once, rather than waiting for one.
TEST(ReplayClock, ALogFromANamedPipeIsReadToItsEnd) {
  TempDir dir("replay-fifo");
  ASSERT_EQ(Horizon("--escape-at 3 --log-frames " + (dir / "run.log").string()).code, 0);
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const framelogs::Result none = framelogs::Run("timeout 60 " + std::string(HORIZON_BINARY) +
                                                " --headless --replay-clock " + fifo);
  EXPECT_EQ(none.code, 2);
  EXPECT_NE(none.out.find("the frame log " + fifo + " has no frames"), std::string::npos) << none.out;
  // Here the pipe has a writer (this test) with the whole log in it; the
  // writer leaves once the replay has taken it all.
  const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  std::ifstream in(dir / "run.log", std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_LT(log.size(), 65536u) << "the pipe holds it whole";
  ASSERT_EQ(write(writer, log.data(), log.size()), static_cast<ssize_t>(log.size()));
  framelogs::Result r;
  std::thread replay([&] {
    r = framelogs::Run("timeout 60 " + std::string(HORIZON_BINARY) + " --headless --replay-clock " + fifo +
                       " --log-frames " + (dir / "replayed.log").string());
  });
  int left = 1;
  for (int i = 0; i < 6000 && ioctl(writer, FIONREAD, &left) == 0 && left > 0; ++i) usleep(10000);
  close(writer);
  replay.join();
  EXPECT_EQ(left, 0);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(FirstDifference(Lines(dir / "run.log"), Lines(dir / "replayed.log")), "");
}

// HORIZON.EXE's log of its first 2880 frames in DOSBox (svga_s3, under Xvfb),
// with the crc from frame 2850 on: the frame that closes part 9 is not shown,
// and the steps it took, which the torus's layers carry on with, are not in
// the log. The replay's first guess gives frame 2873 another picture; the
// pictures' crcs lead it to the steps that give the logged ones.
// A kept HORIZON.EXE log, unpacked into dir, replayed: the log's lines and the replay's.
void ReplayKeptLog(const TempDir& dir, const char* name, std::vector<std::string>& want, std::vector<std::string>& got) {
  const std::string log = (dir / "dosbox.log").string(), replayed = (dir / "replayed.log").string();
  {
    gzFile in = gzopen((std::string(HORIZON_SOURCE_DIR) + "/tests/dos/" + name).c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::ofstream out(log, std::ios::binary);
    char buffer[65536];
    for (int n; (n = gzread(in, buffer, sizeof buffer)) > 0;) out.write(buffer, n);
    gzclose(in);
  }
  const framelogs::Result r = Horizon("--replay-clock " + log + " --log-frames " + replayed);
  EXPECT_EQ(r.code, 0) << r.out;
  want = Lines(log);
  got = Lines(replayed);
}

TEST(ReplayClock, FindsTheStepsOfUnshownFramesFromThePicturesCrcs) {
  TempDir dir("replay-dosbox");
  std::vector<std::string> want, got;
  ASSERT_NO_FATAL_FAILURE(ReplayKeptLog(dir, "dosbox_frames.log.gz", want, got));
  ASSERT_EQ(want.size(), 2880u);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const bool hasCrc = want[i].find("\"crc\"") != std::string::npos;
    const std::string line = hasCrc ? got[i] : got[i].substr(0, got[i].find(",\"crc\"")) + "}";
    ASSERT_EQ(line, want[i]) << "frame " << i + 1;
  }
}

// HORIZON.EXE in DOSBox at cycles=fixed 26800, up to the torus flight's first
// closing frame. Its path reaches record 120 only if both unshown frames (the
// opening's last, the main phase's last) took 3 steps; with 2 at the second
// the frame after it is shown, and a replay that then took over the waits it
// saw swung between the frame shown and not.
TEST(ReplayClock, GivesAnUnshownFrameTheStepsThatEndItsPhase) {
  TempDir dir("replay-torus-path");
  std::vector<std::string> want, got;
  ASSERT_NO_FATAL_FAILURE(ReplayKeptLog(dir, "dosbox_torus_path_frames.log.gz", want, got));
  ASSERT_EQ(want.size(), 997u);
  EXPECT_EQ(FirstDifference(want, got), "");
}

TEST(ReplayClock, AnUnreadableLogIsRefusedBeforeTheShow) {
  TempDir dir("replay-bad");
  const struct {
    const char* name;
    const char* text;  // nullptr: no file
    const char* message;
  } cases[] = {
      {"missing.log", nullptr, "cannot read the frame log"},
      {"empty.log", "", "has no frames"},
      {"garbled.log",
       "{\"frame\":1,\"part\":6,\"clock\":5,\"step\":1,\"order\":0,\"row\":0}\n{\"frame\":2,\"part\":6,\"clock\":x}\n",
       "garbled.log line 2: not the next line of a frame log"},
      {"skipping.log",
       "{\"frame\":1,\"part\":6,\"clock\":5,\"step\":1,\"order\":0,\"row\":0}\n"
       "{\"frame\":3,\"part\":6,\"clock\":9,\"step\":1,\"order\":0,\"row\":0}\n",
       "skipping.log line 2: not the next line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.text) std::ofstream(dir / c.name) << c.text;
    const framelogs::Result r = Horizon("--replay-clock " + (dir / c.name).string());
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Building world"), std::string::npos) << "the show did not start";
  }
}

// The crc of a line is the CRC-32 of the FrameBuffer that frame presented.
TEST(FrameLogCrc, IsTheCrc32OfThePresentedFrameBuffer) {
  TempDir dir("crc");
  std::filesystem::create_directories(dir / "dumps");
  ASSERT_EQ(Horizon("--escape-at 1.5 --dump-frames " + (dir / "dumps").string() + " --log-frames " +
                    (dir / "run.log").string())
                .code,
            0);
  const std::vector<std::string> lines = Lines(dir / "run.log");
  ASSERT_GT(lines.size(), 60u);
  std::set<std::string> distinct;
  for (size_t frame : {size_t{1}, size_t{30}, lines.size()}) {
    char name[32];
    std::snprintf(name, sizeof name, "%06zu.rgb565", frame);
    std::ifstream in(dir / "dumps" / name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 153600u) << name;
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), 153600);
    const std::string& line = lines[frame - 1];
    EXPECT_NE(line.find(",\"crc\":" + std::to_string(crc) + "}"), std::string::npos) << line;
    distinct.insert(line.substr(line.find("\"crc\"")));
  }
  EXPECT_EQ(distinct.size(), 3u) << "the frames differ, so do their crcs";
}

}  // namespace
