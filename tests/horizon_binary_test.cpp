// The program as a user runs it: console lines and exit codes, what a failed
// or interrupted run leaves behind, and the command line's errors.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/recorder.h"
#include "support/frame_logs.h"
#include "support/mxm_builder.h"
#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;

using RunResult = framelogs::Result;

// The arguments are spliced in as they stand, without quoting, so callers pass plain option words
// or TempDir paths built from simple names. Horizon() with Quoted serves the tests that take other
// paths.
RunResult RunHorizon(const std::string& args) { return framelogs::Run(std::string(HORIZON_BINARY) + " --headless " + args); }

// The process id keeps test processes running side by side apart. Within one process the same name
// wipes the earlier folder, so two folders needed at once must have different names. Removing the
// folder afterwards is left to the caller.
fs::path TempDir(const std::string& name) {
  fs::path d = fs::temp_directory_path() / ("horizon-test-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

TEST(HorizonBinary, MissingModuleIsFileNotFoundWithCode1) {
  // The folder stays empty, so the module is missing without any other file being at fault.
  const fs::path dir = TempDir("missing");
  const RunResult r = RunHorizon("--data " + dir.string());
  EXPECT_EQ(r.code, 1);
  // Printed over the bar's line, where the cursor stands.
  EXPECT_NE(r.out.find("    \u25A0 File Not Found : module.mxm"), std::string::npos) << r.out;
}

TEST(HorizonBinary, TooLittleMemoryPrintsOutOfMemoryWithCode0) {
  const RunResult r = RunHorizon("--memory 8");
  // Running out of memory ends with code 0, unlike a data file failure, which ends with 1.
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("    \u25A0 Out of memory (16MB RAM required) !"), std::string::npos) << r.out;
  // The pattern ends with one filled cell, so a bar drawn with no filled cells still passes.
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
  // The bar has 16 cells. The string holds the bracket and 15 filled ones; followed by the
  // empty-cell dot and the closing bracket it must occur, followed by a sixteenth filled cell it
  // must not. Earlier stages of the bar have fewer filled cells and match neither.
  std::string full = "[";
  for (int i = 0; i < 15; ++i) full += "\u25A0";
  EXPECT_NE(r.out.find(full + "\u2219]"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(full + "\u25A0]"), std::string::npos) << "cell 16 stays empty";
  EXPECT_NE(r.out.find("    \u25A0 GUS not detected !"), std::string::npos);
}

TEST(HorizonBinary, ADamagedModuleIsRefusedWithCode1) {
  const fs::path dir = TempDir("damaged");
  // The explicit length 4 keeps the zero byte after MXM, which a plain C string would drop. The
  // file comes to 2004 bytes, more than the 1872 of the header, so its length alone does not make
  // it a cut-short header.
  std::ofstream(dir / "module.mxm", std::ios::binary) << std::string("MXM\0", 4) << std::string(2000, '\xFF');
  // The ball is supplied so that the run cannot fail for want of it instead of the module.
  std::ofstream(dir / "ball.raw", std::ios::binary) << std::string(65536, '\1');
  const RunResult r = RunHorizon("--data " + dir.string());
  EXPECT_EQ(r.code, 1);
  // Only the file name and the colon are pinned here; the reason that follows is free to change.
  EXPECT_NE(r.out.find("    \u25A0 module.mxm: "), std::string::npos) << r.out;
}

TEST(HorizonBinary, HelpNamesTheOptions) {
  const RunResult r = RunHorizon("--help");
  EXPECT_EQ(r.code, 0);
  for (const char* opt : {"--headless", "--data", "--escape-at", "--frame-cost", "--log-frames", "--no-gus",
                          "--ultrasnd", "--dump-arena", "--precalc-only"})
    EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
}

using testrun::Quoted;
using testrun::RunCommand;

// The trailing space lets callers append their options directly.
std::string Horizon() { return Quoted(HORIZON_BINARY) + " --headless "; }

// A data folder with a ball and the module given.
fs::path DataWith(const std::string& name, const std::vector<uint8_t>& module) {
  const fs::path dir = TempDir(name);
  // The stream is a temporary, closed at the end of the statement, so the bytes are on file before
  // any program is started on the folder.
  std::ofstream(dir / "module.mxm", std::ios::binary)
      .write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
  std::ofstream(dir / "ball.raw", std::ios::binary) << std::string(65536, '\1');
  return dir;
}

// The newline is dropped from each line and a final one adds no empty entry: "a\nb\n" gives two
// lines. Empty text gives an empty vector, so callers check the size before they use back(). A
// carriage return would stay in its line and break an exact comparison.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// A data file that is there but cannot be read is named with its reason,
// exit code 1, never an abort.
TEST(HorizonBinary, DataFilesThatCannotBeReadAreNamed) {
  struct Case {
    const char* name;
    const char* file;
    void (*make)(const fs::path&);
    const char* line;
  };
  // /proc/self/mem opens, but reading from its start fails because address 0 is not mapped, which
  // gives the input/output error. The pipe has no writer and is expected to read as an empty file,
  // with the same message as the empty one, whereas /dev/null is refused for its type.
  const Case cases[] = {
      {"folder", "module.mxm", [](const fs::path& p) { fs::create_directory(p); },
       "    \u25A0 Cannot read module.mxm : it is a folder"},
      {"ballfolder", "ball.raw", [](const fs::path& p) { fs::create_directory(p); },
       "    \u25A0 Cannot read ball.raw : it is a folder"},
      {"unreadable", "module.mxm", [](const fs::path& p) { fs::create_symlink("/proc/self/mem", p); },
       "    \u25A0 Cannot read module.mxm : Input/output error"},
      {"device", "module.mxm", [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
       "    \u25A0 Cannot read module.mxm : not a regular file"},
      {"empty", "module.mxm", [](const fs::path& p) { std::ofstream(p).close(); },
       "    \u25A0 module.mxm: the header is cut short (0 of 1872 bytes)"},
      {"fifo", "module.mxm", [](const fs::path& p) { mkfifo(p.c_str(), 0644); },
       "    \u25A0 module.mxm: the header is cut short (0 of 1872 bytes)"},
  };
  // A small well-formed song, so that the one file replaced in each case is the only thing wrong
  // with the folder.
  mxmtest::Module song;
  song.instruments.push_back(mxmtest::Instrument::Simple(0, 64));
  song.samples8.assign(64, 0);
  song.patterns.push_back(mxmtest::Pattern(16));
  song.orders = {0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = DataWith(std::string("unreadable-") + c.name, song.Build());
    // The name must be free first: a folder, a link or a pipe cannot be created over an existing
    // file.
    fs::remove(dir / c.file);
    c.make(dir / c.file);
    // Opening a pipe that has no writer can block for good. The timeout turns such a hang into
    // code 124, which fails the check for 1.
    const testrun::CommandRun r = RunCommand("timeout 60 " + Horizon() + "--data " + Quoted(dir.string()));
    EXPECT_EQ(r.code, 1) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_FALSE(lines.empty());
    // The whole line is compared, so remains of the bar after a shorter message would show up as a
    // difference.
    EXPECT_EQ(lines.back(), c.line);
    fs::remove_all(dir);
  }
}

// Through a pipe every line arrives whole and in order: a failure line
// exactly 80 columns wide (where the screen wraps) and one shorter than the
// bar it is printed over, without the bar's leftovers.
TEST(HorizonBinary, FailureLinesReachAPipeWhole) {
  mxmtest::Module wide;
  wide.channels = 2;
  wide.instruments.push_back(mxmtest::Instrument::Simple(0, 32));
  wide.samples8.assign(32, 0x40);
  // Row 2 gets an event for channel 5 although the song has 2 channels, which is what the first
  // expected message reports.
  wide.patterns.push_back(mxmtest::Pattern(4).At(2, mxmtest::Ev(5).Note(49, 1)));
  wide.orders = {0};
  std::vector<uint8_t> cut = wide.Build();
  cut.resize(100);
  // The first message is 80 columns: 18 up to and including the space after the colon, then 62 of
  // text. The square counts as one column though it takes three bytes in UTF-8.
  const std::pair<std::vector<uint8_t>, std::string> cases[] = {
      {wide.Build(), "    \u25A0 module.mxm: pattern 0 row 2 has an event for channel 5 of a 2-channel song"},
      {cut, "    \u25A0 module.mxm: the header is cut short (100 of 1872 bytes)"},
  };
  for (const auto& [module, line] : cases) {
    SCOPED_TRACE(line);
    const fs::path dir = DataWith("pipe", module);
    // A pipeline reports the status of its last command, here cat, so the exit code is not checked
    // in this test.
    const testrun::CommandRun r = RunCommand(Horizon() + "--data " + Quoted(dir.string()) + " | cat");
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_GE(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines.back(), line);
    // Every line before the last must begin with the bar; rfind with position 0 tests the start
    // only. Writing i + 1 on the left avoids subtracting from an unsigned size.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
      EXPECT_EQ(lines[i].rfind("    \u25A0 Building world [", 0), 0u) << lines[i];
    // Lines() hides whether the final newline was there, so it is checked on the raw output.
    EXPECT_EQ(r.out.back(), '\n');
    fs::remove_all(dir);
  }
}

// A run that does not get to the show (or to the end of the precalculation
// it was asked for) leaves none of its output files, and no temporaries.
TEST(HorizonBinary, FailedRunsLeaveNoOutput) {
  const fs::path missing = TempDir("no-data");
  const fs::path damaged = DataWith("damaged-out", std::vector<uint8_t>(3000, 0xFF));
  // Each case pairs the options with the exit code: 1 for bad or missing data, 0 for a machine
  // that falls short.
  const std::pair<std::string, int> cases[] = {
      {"--data " + Quoted(missing.string()), 1},
      {"--data " + Quoted(damaged.string()), 1},
      {"--no-gus", 0},
      {"--memory 8", 0},
      {"--video-card none", 0},
      {"--data " + Quoted(missing.string()) + " --precalc-only", 1},
  };
  // All cases share this folder and each must leave it empty, so a file left by one case is
  // reported again under the later ones.
  const fs::path out = TempDir("failed-out");
  // The film too where ffmpeg is installed (it was a one-frame MP4).
  const std::string film = host::FindFfmpeg().empty() ? "" : " --record " + Quoted((out / "film.mp4").string());
  for (const auto& [args, code] : cases) {
    SCOPED_TRACE(args);
    const testrun::CommandRun r =
        RunCommand(Horizon() + args + " --wav " + Quoted((out / "w.wav").string()) + " --log-frames " +
                   Quoted((out / "log").string()) + " --dump-arena " + Quoted((out / "arena").string()) +
                   " --dump-frames " + Quoted((out / "dumps").string()) + " --frames " +
                   Quoted((out / "frames").string()) + film);
    EXPECT_EQ(r.code, code) << r.err;
    // ADD_FAILURE does not stop the test, so every stray file is named, temporaries included.
    for (const auto& f : fs::directory_iterator(out)) ADD_FAILURE() << "left behind: " << f.path();
  }
  fs::remove_all(out);
  fs::remove_all(missing);
  fs::remove_all(damaged);
}

// Every output path is tried before the show starts: nothing is printed on
// the console, exit code 2, the option named.
TEST(HorizonBinary, OutputPathsAreCheckedBeforeTheShow) {
  const fs::path dir = TempDir("outputs");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  const std::string folder = dir.string();
  // The messages are searched for within stderr, so the last two give only the option and the
  // reason, without the path.
  const std::pair<std::string, std::string> cases[] = {
      {"--wav " + Quoted(folder), "horizon: cannot write " + folder + " (--wav): it is a folder"},
      {"--log-frames " + Quoted(folder), "horizon: cannot write " + folder + " (--log-frames): it is a folder"},
      {"--dump-arena " + Quoted(folder), "horizon: cannot write " + folder + " (--dump-arena): it is a folder"},
      {"--record " + Quoted(folder), "horizon: cannot write " + folder + " (--record): it is a folder"},
      {"--wav " + Quoted((dir / "fifo").string()), "(--wav): not a regular file"},
      {"--log-frames " + Quoted((dir / "none" / "log").string()), "(--log-frames): No such file or directory"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args);
    // Opening a pipe for writing blocks until a reader comes; the timeout keeps such a hang from
    // stalling the tests.
    const testrun::CommandRun r = RunCommand("timeout 60 " + Horizon() + args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "") << "the show did not start";
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  }
  // A refused path must be left as it was: the pipe is still a pipe, and the checks have added
  // neither a trial file nor the folder "none".
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
  std::vector<fs::path> left;
  for (const auto& f : fs::directory_iterator(dir)) left.push_back(f.path());
  EXPECT_EQ(left.size(), 1u) << "only the pipe";
  fs::remove_all(dir);
}

// Ctrl+C and SIGTERM during the show: the run cleans up (the film's ffmpeg
// ended, every output and temporary removed) and exits with 130 and 143.
TEST(HorizonBinary, InterruptedRunsCleanUpAndSayHow) {
  const bool film = !host::FindFfmpeg().empty();
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    const fs::path out = TempDir("interrupted-" + std::to_string(sig));
    // These go to execv without a shell, so the paths need no quoting and the process id from fork
    // is the program's own: the signal reaches it directly and waitpid gives its own status.
    std::vector<std::string> args = {HORIZON_BINARY, "--headless", "--wav", (out / "w.wav").string(),
                                     "--log-frames", (out / "log").string(), "--frames", (out / "frames").string()};
    if (film) args.insert(args.end(), {"--record", (out / "film.mp4").string()});
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      freopen("/dev/null", "w", stdout);
      execv(argv[0], argv.data());
      // Reached only if execv fails. _exit skips the exit handlers and buffered output copied from
      // the test process, and 127 differs from both expected codes.
      _exit(127);
    }
    // Well into the show: a few dozen pictures written.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The frames folder may not exist yet. With an error code the iterator then equals the end and
    // the count is 0, where the throwing form would abort the test.
    auto pictures = [&] {
      std::error_code ec;
      size_t n = 0;
      for (fs::directory_iterator it(out / "frames", ec), end; !ec && it != end; it.increment(ec)) ++n;
      return n;
    };
    // After the deadline the signal is sent all the same, so a slow run is still ended and waited
    // for.
    while (pictures() < 50 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(pid, sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The program must catch the signal and exit by itself; a process killed by the signal has no
    // exit status.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    // SIGINT is 2 and SIGTERM 15, hence 130 and 143.
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
    for (const auto& f : fs::directory_iterator(out)) ADD_FAILURE() << "left behind: " << f.path();
    // No ffmpeg of this run is left: its command line names the film's temporary.
    for (const auto& proc : fs::directory_iterator("/proc")) {
      // The arguments in cmdline are separated by zero bytes, so the whole file is read into a
      // string and searched. A process that has gone meanwhile gives an empty string. The path
      // contains this test's process id, so other runs do not match.
      std::ifstream cmd(proc.path() / "cmdline");
      std::string line((std::istreambuf_iterator<char>(cmd)), std::istreambuf_iterator<char>());
      EXPECT_EQ(line.find((out / "film.mp4").string()), std::string::npos) << proc.path();
    }
    fs::remove_all(out);
  }
  // The skip comes after the loop, so everything but the film has been checked by then.
  if (!film) GTEST_SKIP() << "ffmpeg is not installed: the film's part was not tried";
}

TEST(HorizonBinary, UsageErrorsGoToStderrWithCode2) {
  const std::pair<std::string, std::string> cases[] = {
      {"--escape-at abc", "horizon: --escape-at: 'abc' is not a number"},
      {"--escape-at -5", "horizon: --escape-at: -5 is below the smallest value, 0"},
      {"--frame-cost 5000", "horizon: --frame-cost: 5000 is above the largest value, 1000"},
      {"--memory 3.5", "horizon: --memory: 3.5 is not a whole number"},
      {"--memory lots", "horizon: --memory: 'lots' is not a number"},
      {"--gus-memory 300", "horizon: --gus-memory: 300 not in {256,512,1024}"},
      {"--record-quality best", "horizon: --record-quality: 'best' is not a number"},
      {"--bogus", "horizon: The following argument was not expected: --bogus"},
      {"--data", "horizon: --data: 1 required DIR missing"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args);
    const testrun::CommandRun r = RunCommand(Horizon() + args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    // The message must be the complete first line of stderr; more text may follow it.
    EXPECT_EQ(r.err.rfind(message + "\n", 0), 0u) << r.err;
  }
  const testrun::CommandRun v = RunCommand(Horizon() + "--version");
  EXPECT_EQ(v.code, 0);
  // The version macro is joined to its neighbours as a string literal. The exact match also shows
  // that no console line is printed with it.
  EXPECT_EQ(v.out, "horizon " HORIZON_VERSION "\n");
  const testrun::CommandRun help = RunCommand(Horizon() + "--help");
  for (const char* code : {"Exit codes: 0", "1 a data file", "2 a usage error", "130 and 143"})
    EXPECT_NE(help.out.find(code), std::string::npos) << code;
}

}  // namespace
