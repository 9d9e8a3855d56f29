// A test program of its own for tests/temp_root_test.cpp: tests that write
// temporaries and then fail or crash, in a process with the test processes'
// temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Writes a file and a folder of its own, and a shell's mktemp folder.
void WriteTemporaries() {
  const fs::path t = fs::temp_directory_path();
  std::ofstream(t / "probe.txt") << "left behind?";
  fs::create_directories(t / "probe-folder" / "inner");
  ASSERT_EQ(std::system("mktemp -d >/dev/null"), 0);
}

TEST(TempRootProbe, FailsAfterWriting) {
  WriteTemporaries();
  FAIL() << "a failed test";
}

TEST(TempRootProbe, AbortsAfterWriting) {
  WriteTemporaries();
  std::abort();
}

}  // namespace
