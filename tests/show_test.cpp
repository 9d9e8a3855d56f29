// The whole show through the real binary, headless: the order of the parts,
// each ending at its own condition, and Escape inside each part.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo/part_table.h"
#include "framework/frame.h"
#include "host/frame_log.h"

namespace {

namespace fs = std::filesystem;

using Frame = host::FrameLine;

int RunQuiet(const std::string& args) {
  const std::string cmd = std::string(HORIZON_BINARY) + " --headless " + args + " >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<Frame> ReadLog(const fs::path& path) {
  std::vector<Frame> frames;
  std::string error;
  EXPECT_TRUE(host::ReadFrameLog(path.string(), frames, error)) << error;
  return frames;
}

fs::path DataDir() { return fs::path(HORIZON_BUILD_DIR) / "data"; }

// Logs named per process: several builds may run the show at once on one machine.
fs::path TempLog(const std::string& name) {
  return fs::temp_directory_path() / (name + "-" + std::to_string(getpid()) + ".jsonl");
}

class Show : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(DataDir() / "module.mxm")) << "the demo's song is not built in " << DataDir();
  }
};

// Runs of consecutive frames of one part.
struct PartRun {
  uint32_t part;
  std::vector<Frame> frames;
};

std::vector<PartRun> Runs(const std::vector<Frame>& frames) {
  std::vector<PartRun> runs;
  for (const Frame& f : frames) {
    if (runs.empty() || runs.back().part != f.part) runs.push_back({f.part, {}});
    runs.back().frames.push_back(f);
  }
  return runs;
}

TEST_F(Show, EveryPartInOrderEachEndingAtItsOwnCondition) {
  const fs::path log = TempLog("horizon-show");
  ASSERT_EQ(RunQuiet("--data " + DataDir().string() + " --log-frames " + log.string()), 0);
  const std::vector<PartRun> runs = Runs(ReadLog(log));
  std::vector<uint32_t> parts;
  for (const PartRun& r : runs) parts.push_back(r.part);
  std::vector<uint32_t> sequence;  // the parts that present frames, in the order the program runs them
  for (const framework::Part& part : framework::kParts)
    if (part.divisor) sequence.push_back(part.index);
  EXPECT_EQ(parts, sequence);

  for (const PartRun& r : runs) {
    const Frame& last = r.frames.back();
    SCOPED_TRACE("part " + std::to_string(r.part));
    switch (r.part) {
      case 6:  // the title closes once order 5 is reached
        EXPECT_GE(last.order, 5u);
        break;
      case 7: case 8: case 9: case 11: case 13: case 20: {
        // The closing dissolve starts when the song reaches the part's number and
        // takes at most 37 frames.
        int firstAtEnd = -1;
        for (size_t i = 0; i < r.frames.size(); ++i)
          if (r.frames[i].order >= r.part) {
            firstAtEnd = static_cast<int>(i);
            break;
          }
        ASSERT_GE(firstAtEnd, 0);
        EXPECT_LE(static_cast<int>(r.frames.size()) - firstAtEnd, 38);
        break;
      }
      case 14: case 21:  // the relief stops on the frame that reaches the position
        EXPECT_GE(last.order, r.part);
        for (size_t i = 0; i + 1 < r.frames.size(); ++i) EXPECT_LT(r.frames[i].order, r.part);
        break;
      case 10: case 15: case 19: {  // their own clocks: 51 + 69 + 51 steps, 51 + 168 + 51 steps
        uint32_t steps = 0;
        for (const Frame& f : r.frames) steps += f.step;
        EXPECT_GE(steps, r.part == 19 ? 260u : 160u);
        EXPECT_LE(steps, r.part == 19 ? 290u : 185u);
        break;
      }
      default:
        ADD_FAILURE() << "unexpected part";
    }
  }
  fs::remove(log);
}

// Each frame's step is what its clock gives with the part table's divisor
// (what the clock replay and the counters take as the part's pacing), seen at
// frame costs that make the frames from one retrace to many long. Only a
// frame after a wait that presented nothing counts more steps.
TEST_F(Show, EachPartIsPacedByItsDivisorInThePartTable) {
  const int costs[] = {23, 41, 67, 97, 131, 173, 233, 307};  // ms
  std::vector<fs::path> logs;
  for (int cost : costs) logs.push_back(TempLog("horizon-paced-" + std::to_string(cost)));
  std::vector<std::thread> runs;
  std::vector<int> codes(logs.size(), -1);
  for (size_t i = 0; i < logs.size(); ++i)
    runs.emplace_back([&, i] {
      codes[i] = RunQuiet("--data " + DataDir().string() + " --frame-cost " + std::to_string(costs[i]) +
                          " --log-frames " + logs[i].string());
    });
  for (std::thread& t : runs) t.join();
  for (size_t i = 0; i < logs.size(); ++i) {
    SCOPED_TRACE("frame cost " + std::to_string(costs[i]) + " ms");
    ASSERT_EQ(codes[i], 0);
    for (const PartRun& r : Runs(ReadLog(logs[i]))) {
      const uint32_t divisor = framework::PartDivisor(r.part);
      size_t agree = 0;
      for (size_t k = 1; k < r.frames.size(); ++k)
        agree += framework::FrameStepFor(r.frames[k - 1].clock, r.frames[k].clock, divisor) == r.frames[k].step;
      if (r.frames.size() > 8)
        EXPECT_GE(agree * 10, (r.frames.size() - 1) * 8) << "part " << r.part << ": " << agree << " of "
                                                          << r.frames.size() - 1 << " steps by divisor " << divisor;
    }
    fs::remove(logs[i]);
  }
}

TEST_F(Show, EscapeInsideEachPartEndsWithCode0) {
  const fs::path log = TempLog("horizon-show-escape");
  ASSERT_EQ(RunQuiet("--data " + DataDir().string() + " --log-frames " + log.string()), 0);
  // The music time at the middle of each part.
  std::map<uint32_t, uint32_t> middle;
  for (const PartRun& r : Runs(ReadLog(log))) middle.emplace(r.part, r.frames[r.frames.size() / 2].clock);
  fs::remove(log);
  // One run per part, side by side: each is a process of its own.
  struct Escape {
    uint32_t part;
    int code = -1;
    fs::path log;
  };
  std::vector<Escape> escapes;
  for (const auto& [part, clock] : middle)
    escapes.push_back({part, -1, TempLog("horizon-escape-" + std::to_string(part))});
  std::vector<std::thread> runs;
  for (Escape& e : escapes) {
    const double seconds = static_cast<int32_t>(middle[e.part]) / 1193182.0;
    std::ostringstream args;
    args << "--data " << DataDir().string() << " --escape-at " << seconds << " --log-frames " << e.log.string();
    runs.emplace_back([&e, a = args.str()] { e.code = RunQuiet(a); });
  }
  for (std::thread& t : runs) t.join();
  for (const Escape& e : escapes) {
    SCOPED_TRACE("part " + std::to_string(e.part));
    EXPECT_EQ(e.code, 0);
    const std::vector<Frame> frames = ReadLog(e.log);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().part, e.part) << "the show ended inside the part";
    fs::remove(e.log);
  }
}

}  // namespace
