// The program as a user runs it: console lines and exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int code;
  std::string out;
};

RunResult RunHorizon(const std::string& args) {
  const std::string cmd = std::string(HORIZON_BINARY) + " --headless " + args + " 2>&1";
  RunResult r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

fs::path TempDir(const std::string& name) {
  fs::path d = fs::temp_directory_path() / ("horizon-test-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

TEST(HorizonBinary, MissingModuleIsFileNotFoundWithCode1) {
  const fs::path dir = TempDir("missing");
  const RunResult r = RunHorizon("--data " + dir.string());
  EXPECT_EQ(r.code, 1);
  // Printed over the bar's line, where the cursor stands.
  EXPECT_NE(r.out.find("    \u25A0 File Not Found : module.mxm"), std::string::npos) << r.out;
}

TEST(HorizonBinary, TooLittleMemoryPrintsOutOfMemoryWithCode0) {
  const RunResult r = RunHorizon("--memory 8");
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("    \u25A0 Out of memory (16MB RAM required) !"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Building world [\u25A0"), std::string::npos) << "no cell is filled before the allocation";
}

TEST(HorizonBinary, DataFilesThatDoNotFitAreOutOfMemoryToo) {
  // 14 MB holds the arena but not the song beside it.
  const RunResult r = RunHorizon("--memory 14");
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("    \u25A0 Out of memory (16MB RAM required) !"), std::string::npos) << r.out;
}

TEST(HorizonBinary, WithoutACardTheBarStopsAtFifteenCells) {
  const RunResult r = RunHorizon("--no-gus");
  EXPECT_EQ(r.code, 0);
  std::string full = "[";
  for (int i = 0; i < 15; ++i) full += "\u25A0";
  EXPECT_NE(r.out.find(full + "\u2219]"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(full + "\u25A0]"), std::string::npos) << "cell 16 stays empty";
  EXPECT_NE(r.out.find("    \u25A0 GUS not detected !"), std::string::npos);
}

TEST(HorizonBinary, ADamagedModuleIsRefusedWithCode1) {
  const fs::path dir = TempDir("damaged");
  std::ofstream(dir / "module.mxm", std::ios::binary) << std::string("MXM\0", 4) << std::string(2000, '\xFF');
  std::ofstream(dir / "ball.raw", std::ios::binary) << std::string(65536, '\1');
  const RunResult r = RunHorizon("--data " + dir.string());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("    \u25A0 module.mxm: "), std::string::npos) << r.out;
}

TEST(HorizonBinary, HelpNamesTheOptions) {
  const RunResult r = RunHorizon("--help");
  EXPECT_EQ(r.code, 0);
  for (const char* opt : {"--headless", "--data", "--escape-at", "--frame-cost", "--log-frames", "--no-gus",
                          "--ultrasnd", "--dump-arena", "--precalc-only"})
    EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
}

}  // namespace
