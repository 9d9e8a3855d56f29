// mxmtool info and trace as their users see them: the trace's JSON lines
// (a format others read) and the refusal of a damaged file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/mxm_builder.h"

namespace mxmtest {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int code = -1;
  std::vector<std::string> lines;
};

ToolRun Tool(const std::string& args) {
  ToolRun r;
  const std::string cmd = (fs::path(HORIZON_BUILD_DIR) / "mxmtool").string() + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::string line;
  for (int c; (c = std::fgetc(p)) != EOF;) {
    if (c == '\n') {
      r.lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

class MxmTool : public ::testing::Test {
 protected:
  fs::path file;
  void SetUp() override {
    ASSERT_TRUE(fs::exists(fs::path(HORIZON_BUILD_DIR) / "mxmtool")) << "mxmtool is not built";
    file = fs::temp_directory_path() / ("mxm_tool_test_" + std::to_string(::getpid()) + ".mxm");
  }
  void TearDown() override {
    if (!file.empty()) fs::remove(file);
  }
  void Write(std::vector<uint8_t> bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static Module Song() {
    Module m;
    m.channels = 2;
    m.speed = 2;
    m.instruments.push_back(Instrument::Simple(0, 32));
    m.samples8.assign(32, 0x40);
    m.patterns.push_back(Pattern(4).At(0, Ev(0).Note(49, 1)).At(1, Ev(1).Fx(0x0F, 0x20)));
    m.patterns.push_back(Pattern(4));
    m.orders = {0, 1};
    return m;
  }
};

TEST_F(MxmTool, TracePrintsOneJsonLinePerTick) {
  Module m = Song();
  Write(m.Build());
  const ToolRun r = Tool("trace " + file.string() + " --ticks 4");
  ASSERT_EQ(r.code, 0);
  ASSERT_EQ(r.lines.size(), 4u);
  // The note reaches the card on the next tick, which clears the requests.
  EXPECT_EQ(r.lines[0],
            "{\"tick\":0,\"order\":0,\"row\":0,\"t\":0,\"speed\":2,\"tickCounts\":23868,\"globalVolume\":64,\"ch\":["
            "{\"v\":61439,\"p\":8,\"f\":194,\"a\":1,\"r\":1,\"n\":1,\"o\":0},"
            "{\"v\":0,\"p\":13,\"f\":194,\"a\":0,\"r\":0,\"n\":0,\"o\":-1}]}");
  EXPECT_NE(r.lines[1].find("\"tick\":1,\"order\":0,\"row\":0,\"t\":1,"), std::string::npos) << r.lines[1];
  EXPECT_NE(r.lines[1].find("{\"v\":61439,\"p\":8,\"f\":194,\"a\":1,\"r\":0,\"n\":0,\"o\":-1}"), std::string::npos)
      << r.lines[1];
  EXPECT_NE(r.lines[2].find("\"row\":1,\"t\":0,\"speed\":2,\"tickCounts\":93237,"), std::string::npos) << r.lines[2];
}

TEST_F(MxmTool, TraceFromAStartOrder) {
  Module m = Song();
  Write(m.Build());
  const ToolRun r = Tool("trace " + file.string() + " --ticks 1 --start-order 1");
  ASSERT_EQ(r.code, 0);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0].rfind("{\"tick\":0,\"order\":1,\"row\":0,", 0), 0u) << r.lines[0];
}

TEST_F(MxmTool, InfoDescribesTheSong) {
  Module m = Song();
  m.instruments[0].volume = Envelope{{{4, 64}, {0, 20}}, 0xFF, 0xFF, 0xFF};
  Write(m.Build());
  const ToolRun r = Tool("info " + file.string());
  ASSERT_EQ(r.code, 0);
  std::string all;
  for (const auto& l : r.lines) all += l + "\n";
  EXPECT_NE(all.find("song length 2, restart position 0"), std::string::npos) << all;
  EXPECT_NE(all.find("2 channels, 1 instruments"), std::string::npos) << all;
  EXPECT_NE(all.find("volume envelope: 2 points, sustain none, loop none-none"), std::string::npos) << all;
  EXPECT_NE(all.find("0:64 4:20"), std::string::npos) << all;
  EXPECT_NE(all.find("card sample memory 32 of 1048576 bytes"), std::string::npos) << all;
}

TEST_F(MxmTool, DamagedFileIsRefusedWithItsReason) {
  Module m = Song();
  m.patterns[0].At(2, Ev(5).Note(49, 1));
  Write(m.Build());
  for (const char* cmd : {"info ", "trace "}) {
    const ToolRun r = Tool(cmd + file.string());
    EXPECT_EQ(r.code, 1) << cmd;
    ASSERT_EQ(r.lines.size(), 1u) << cmd;
    EXPECT_NE(r.lines[0].find("pattern 0 row 2 has an event for channel 5 of a 2-channel song"), std::string::npos)
        << r.lines[0];
  }
}

}  // namespace
}  // namespace mxmtest
