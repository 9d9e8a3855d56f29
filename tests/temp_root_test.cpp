// Test processes leave nothing in the system's temporary folder: not after a
// failed test, nor the files of the programs a test starts, and what a
// crashed process left goes with the next test process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;

// Runs one test of tests/support/temp_root_probe.cpp with `system` as the
// system's temporary folder.
int RunProbe(const fs::path& system, const std::string& probe) {
  return testrun::RunCommand("TMPDIR=" + testrun::Quoted(system.string()) + " " HORIZON_TEMP_PROBE
                             " --gtest_filter=TempRootProbe." + probe + " >/dev/null")
      .code;
}

TEST(TempRoot, FailedAndCrashedTestsLeaveNothing) {
  const fs::path system = fs::temp_directory_path() / "system";
  fs::create_directories(system);
  EXPECT_EQ(RunProbe(system, "FailsAfterWriting"), 1);
  EXPECT_TRUE(fs::is_empty(system)) << "a failed test left files in " << system;

  EXPECT_NE(RunProbe(system, "AbortsAfterWriting"), 0);
  EXPECT_FALSE(fs::is_empty(system)) << "the crashed process's folder stays until the next one";
  EXPECT_EQ(RunProbe(system, "FailsAfterWriting"), 1);
  EXPECT_TRUE(fs::is_empty(system)) << "the next process removes what a crashed one left in " << system;
}

}  // namespace
