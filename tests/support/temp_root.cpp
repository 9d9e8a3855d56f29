// Every test process keeps its temporary files in a folder of its own,
// horizon-tests-PID in the system's temporary folder, removed when its tests
// are done, also after failed ones. TMPDIR points there, so that
// temp_directory_path(), mktemp, Python's tempfile and the programs the
// tests start all write inside it. A process that crashed or was killed
// cannot clean up: the next test process removes the folders of processes
// that no longer run.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;
constexpr char kPrefix[] = "horizon-tests-";

class TempRoot : public ::testing::Environment {
 public:
  void SetUp() override {
    const fs::path system = fs::temp_directory_path();
    RemoveLeftovers(system);
    root_ = system / (kPrefix + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    if (const char* old = std::getenv("TMPDIR")) old_ = old, hadOld_ = true;
    setenv("TMPDIR", root_.c_str(), 1);
  }
  void TearDown() override {
    if (hadOld_) setenv("TMPDIR", old_.c_str(), 1);
    else unsetenv("TMPDIR");
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

 private:
  static void RemoveLeftovers(const fs::path& system) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(system, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(kPrefix, 0) != 0) continue;
      char* end = nullptr;
      const long pid = std::strtol(name.c_str() + sizeof kPrefix - 1, &end, 10);
      if (pid <= 0 || *end != 0) continue;
      if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
    }
  }

  fs::path root_;
  std::string old_;
  bool hadOld_ = false;
};

[[maybe_unused]] ::testing::Environment* const gTempRoot = ::testing::AddGlobalTestEnvironment(new TempRoot);

}  // namespace
