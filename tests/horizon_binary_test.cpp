// The program as a user runs it: console lines and exit codes, what a failed
// or interrupted run leaves behind, and the command line's errors.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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
#include "support/output_targets.h"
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

// Every output is a regular file or a new name. Anything else is refused
// before any work (nothing on the console, exit code 2, the path, the option
// and the reason named) and is on disk afterwards as it was.
TEST(HorizonBinary, OutputsNeverReplaceWhatIsNoRegularFile) {
  for (const auto& [option, folder] : {std::pair{"--wav", false}, {"--log-frames", false}, {"--dump-arena", false},
                                       {"--record", false}, {"--frames", true}, {"--dump-frames", true}}) {
    const fs::path dir = TempDir(std::string("outputs") + option);
    const std::vector<outputs::Target> targets = outputs::Refused(dir, folder);
    const auto before = outputs::Snapshot(dir);
    for (const outputs::Target& t : targets) {
      SCOPED_TRACE(std::string(option) + " to a " + t.name);
      const testrun::CommandRun r = RunCommand("timeout 60 " + Horizon() + option + " " + Quoted(t.path.string()));
      EXPECT_EQ(r.code, 2);
      EXPECT_EQ(r.out, "") << "the show did not start";
      EXPECT_EQ(r.err, std::string("horizon: cannot write ") + (folder ? "into " : "") + t.path.string() + " (" +
                           option + "): " + t.reason + "\n");
    }
    EXPECT_EQ(outputs::Snapshot(dir), before);
    fs::remove_all(dir);
  }
}

// An output that is one of the run's inputs, or another output, is refused
// the same way; a regular file is replaced.
TEST(HorizonBinary, AnOutputIsNoneOfTheRunsInputs) {
  mxmtest::Module song;
  song.instruments.push_back(mxmtest::Instrument::Simple(0, 64));
  song.samples8.assign(64, 0);
  song.patterns.push_back(mxmtest::Pattern(16));
  song.orders = {0};
  const fs::path dir = DataWith("inputs", song.Build());
  const std::string d = dir.string(), data = "--data " + Quoted(d) + " ";
  std::ofstream(dir / "run.log") << "{\"frame\":1,\"part\":6,\"clock\":5,\"step\":1,\"order\":0,\"row\":0}\n";
  fs::copy_file(HORIZON_BINARY, dir / "horizon");
  const struct {
    std::string args, path, option, reason;
  } cases[] = {
      {data + "--wav " + Quoted(d + "/module.mxm"), d + "/module.mxm", "--wav",
       "it is also an input of this run (the data file module.mxm)"},
      {data + "--dump-arena " + Quoted(d + "/ball.raw"), d + "/ball.raw", "--dump-arena",
       "it is also an input of this run (the data file ball.raw)"},
      {"--replay-clock " + Quoted(d + "/run.log") + " --log-frames " + Quoted(d + "/./run.log"), d + "/./run.log",
       "--log-frames", "it is also an input of this run (--replay-clock)"},
      {"--wav " + Quoted(d + "/both") + " --log-frames " + Quoted(d + "/both"), d + "/both", "--log-frames",
       "it is also the output of --wav"},
  };
  const auto before = outputs::Snapshot(dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const testrun::CommandRun r = RunCommand("timeout 60 " + Horizon() + c.args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "horizon: cannot write " + c.path + " (" + c.option + "): " + c.reason + "\n");
  }
  // The program holds the data files' archive.
  const std::string copy = (dir / "horizon").string();
  const testrun::CommandRun self = RunCommand(Quoted(copy) + " --headless --wav " + Quoted(copy));
  EXPECT_EQ(self.code, 2);
  EXPECT_NE(self.err.find("it is also an input of this run (the program, which holds the data files)"),
            std::string::npos)
      << self.err;
  EXPECT_EQ(outputs::Snapshot(dir), before);

  std::ofstream(dir / "arena") << "an earlier dump";
  const testrun::CommandRun r =
      RunCommand(Horizon() + data + "--precalc-only --dump-arena " + Quoted((dir / "arena").string()));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "arena")));
  EXPECT_EQ(fs::file_size(dir / "arena"), 12999999u);
  EXPECT_FALSE(fs::exists(dir / "arena.part"));
  fs::remove_all(dir);
}

// Ctrl+C, SIGTERM and a hang-up during the show: the run cleans up (the
// film's ffmpeg ended, every output and temporary removed) and exits with
// 130, 143 and 129.
TEST(HorizonBinary, InterruptedRunsCleanUpAndSayHow) {
  const bool film = !host::FindFfmpeg().empty();
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    const fs::path out = TempDir("interrupted-" + std::to_string(sig));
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
      _exit(127);
    }
    // Well into the show: a few dozen pictures written.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto pictures = [&] {
      std::error_code ec;
      size_t n = 0;
      for (fs::directory_iterator it(out / "frames", ec), end; !ec && it != end; it.increment(ec)) ++n;
      return n;
    };
    while (pictures() < 50 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(pid, sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
    for (const auto& f : fs::directory_iterator(out)) ADD_FAILURE() << "left behind: " << f.path();
    // No ffmpeg of this run is left: its command line names the film's temporary.
    for (const auto& proc : fs::directory_iterator("/proc")) {
      std::ifstream cmd(proc.path() / "cmdline");
      std::string line((std::istreambuf_iterator<char>(cmd)), std::istreambuf_iterator<char>());
      EXPECT_EQ(line.find((out / "film.mp4").string()), std::string::npos) << proc.path();
    }
    fs::remove_all(out);
  }
  if (!film) GTEST_SKIP() << "ffmpeg is not installed: the film's part was not tried";
}

// Standard output that closes (`| head -1`) ends the run as an interrupt
// does: exit 141, nothing of the run left. One that fails otherwise (a full
// disk: a node like /dev/full, made here) is named on stderr, exit 2.
TEST(HorizonBinary, AFailedStandardOutputEndsTheRunWithNothingLeft) {
  const framelogs::TempDir temp("test-stdout");  // removed also when the test stops early
  const fs::path& out = temp.path();
  std::vector<std::string> args = {HORIZON_BINARY, "--headless", "--wav", (out / "w.wav").string(),
                                   "--log-frames", (out / "log").string(), "--dump-frames", (out / "dumps").string()};
  EXPECT_EQ(testrun::RunIntoAClosingPipe(args, STDOUT_FILENO), 128 + SIGPIPE);
  // The film's encoder pipe has SIGPIPE ignored: the same end all the same.
  if (!host::FindFfmpeg().empty()) {
    std::vector<std::string> film = args;
    film.insert(film.end(), {"--record", (out / "film.mp4").string()});
    EXPECT_EQ(testrun::RunIntoAClosingPipe(film, STDOUT_FILENO), 128 + SIGPIPE);
  }
  for (const auto& f : fs::directory_iterator(out)) ADD_FAILURE() << "left behind: " << f.path();

  const fs::path full = out / "full";
  if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) GTEST_SKIP() << "no mknod here";
  std::string command = Quoted(HORIZON_BINARY);
  for (size_t i = 1; i < args.size(); ++i) command += " " + Quoted(args[i]);
  const testrun::CommandRun r = RunCommand(command + " > " + Quoted(full.string()));
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "horizon: cannot write standard output: No space left on device\n");
  EXPECT_EQ(RunCommand(Horizon() + "--help > " + Quoted(full.string())).code, 2);
  fs::remove(full);
  for (const auto& f : fs::directory_iterator(out)) ADD_FAILURE() << "left behind: " << f.path();

  // Started with standard output closed (`>&-`): the outputs opened later do
  // not take its place, so no console line lands in them; it fails as any
  // write to a closed descriptor does.
  const testrun::CommandRun closed = RunCommand(command + " --escape-at 1 >&-");
  EXPECT_EQ(closed.code, 2);
  EXPECT_EQ(closed.err, "horizon: cannot write standard output: Bad file descriptor\n");
  for (const auto& f : fs::directory_iterator(out)) ADD_FAILURE() << "left behind: " << f.path();
  // With standard error closed the run goes on, and its log is the log alone.
  EXPECT_EQ(RunCommand(command + " --escape-at 1 2>&- >/dev/null").code, 0);
  std::ifstream log(out / "log");
  for (std::string line; std::getline(log, line);) EXPECT_EQ(line.rfind("{\"frame\":", 0), 0u) << line;
  fs::remove_all(out / "dumps");
}

// The README describes the default card as `--video-card list` does.
TEST(HorizonBinary, TheReadmeNamesTheDefaultCardsModesAsTheListDoes) {
  const testrun::CommandRun r = RunCommand(Horizon() + "--video-card list");
  ASSERT_EQ(r.code, 0);
  const std::string first = Lines(r.out).at(0);
  ASSERT_EQ(first.rfind("default ", 0), 0u) << first;
  const std::string modes = first.substr(first.find_first_not_of(' ', 7));
  std::ifstream in(std::string(HORIZON_SOURCE_DIR) + "/README.md");
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(readme.find("`default` (" + modes + ")"), std::string::npos) << modes;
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
      // Options that would otherwise be taken without a word.
      {"--data ''", "horizon: --data: needs a folder, not \"\""},
      {"--wav ''", "horizon: --wav: needs a file, not \"\""},
      {"--log-frames ''", "horizon: --log-frames: needs a file, not \"\""},
      {"--dump-arena ''", "horizon: --dump-arena: needs a file, not \"\""},
      {"--record ''", "horizon: --record: needs a file, not \"\""},
      {"--frames ''", "horizon: --frames: needs a folder, not \"\""},
      {"--dump-frames ''", "horizon: --dump-frames: needs a folder, not \"\""},
      {"--headless=yes", "horizon: --headless takes no value"},
      {"--no-gus=true", "horizon: --no-gus takes no value"},
      {"--version foo", "horizon: The following argument was not expected: foo"},
      {"--no-gus --ultrasnd 220,1,1,5,5", "horizon: --ultrasnd excludes --no-gus"},
      {"--record-quality 18", "horizon: --record-quality requires --record"},
      {"--frame-cost 40 --replay-clock run.log", "horizon: --frame-cost excludes --replay-clock"},
      // An option whose value is missing does not take the next option as its value.
      {"--wav --memory=8", "horizon: --wav needs a value, not the option --memory=8"},
      {"--log-frames --wav out.wav", "horizon: --log-frames needs a value, not the option --wav"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args);
    const testrun::CommandRun r = RunCommand(Horizon() + args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(message + "\n", 0), 0u) << r.err;
  }
  const testrun::CommandRun v = RunCommand(Horizon() + "--version");
  EXPECT_EQ(v.code, 0);
  EXPECT_EQ(v.out, "horizon " HORIZON_VERSION "\n");
  const testrun::CommandRun help = RunCommand(Horizon() + "--help");
  for (const char* code : {"Exit codes: 0", "1 a data file", "2 a usage error", "130, 143 and 129", "141"})
    EXPECT_NE(help.out.find(code), std::string::npos) << code;
}

}  // namespace
