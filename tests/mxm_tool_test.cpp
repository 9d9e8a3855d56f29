// mxmtool as its users see it: the trace's JSON lines (a format others
// read), the refusal of a damaged file or of a path that is no file, the
// command-line errors and exit codes, and where play's WAV starts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/mxm_builder.h"
#include "support/output_targets.h"
#include "support/run_command.h"
#include "xm/xm_module.h"
#include "xm/xm_writer.h"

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
  // `mxmtool play FILE --wav OUT ARGS`: the WAV's rate and samples (the header is the writer's own 44 bytes).
  struct PlayedWav {
    uint32_t rate = 0;
    std::vector<int16_t> samples;
  };
  PlayedWav Play(const std::string& args) {
    const fs::path out = file.string() + ".wav";
    const testrun::CommandRun r = testrun::RunCommand((fs::path(HORIZON_BUILD_DIR) / "mxmtool").string() + " play " +
                                                      testrun::Quoted(file.string()) + " --wav " +
                                                      testrun::Quoted(out.string()) + " " + args);
    EXPECT_EQ(r.code, 0) << r.err;
    std::ifstream in(out, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(out);
    PlayedWav w;
    if (bytes.size() < 44) return w;
    std::memcpy(&w.rate, bytes.data() + 24, 4);
    w.samples.resize((bytes.size() - 44) / 2);
    std::memcpy(w.samples.data(), bytes.data() + 44, w.samples.size() * 2);
    return w;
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

// Every input path that is not a readable module gets one line on stderr
// naming the command and the path, exit code 1, and no output file.
TEST_F(MxmTool, InputsThatAreNotModulesGetOneLineAndCode1) {
  const fs::path dir = fs::temp_directory_path() / ("mxm_tool_inputs_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "folder");
  std::ofstream(dir / "empty.mxm").close();
  ASSERT_EQ(mkfifo((dir / "fifo.mxm").c_str(), 0644), 0);  // no writer: read as empty, not waited for
  struct Case {
    std::string path, why;  // why: the reason given, or "" for the module check's own line
  };
  const Case cases[] = {
      {(dir / "folder").string(), "cannot read " + (dir / "folder").string() + ": it is a folder"},
      {(dir / "missing.mxm").string(), "No such file or directory"},
      {(dir / "empty.mxm").string(), ""},
      {(dir / "fifo.mxm").string(), ""},
      {"/dev/null", "not a regular file"},  // read only: a device is refused, not read
      {"/proc/self/mem", "Input/output error"},  // unreadable even for root
  };
  const fs::path wav = dir / "out.wav", mxm = dir / "out.mxm";
  for (const Case& c : cases) {
    for (const std::string cmd : {"info", "trace", "play", "convert"}) {
      SCOPED_TRACE(cmd + " " + c.path);
      std::string args = cmd + " " + testrun::Quoted(c.path);
      if (cmd == "play") args += " --wav " + testrun::Quoted(wav.string());
      if (cmd == "convert") args += " " + testrun::Quoted(mxm.string());
      const testrun::CommandRun r =
          testrun::RunCommand("timeout 20 " + (fs::path(HORIZON_BUILD_DIR) / "mxmtool").string() + " " + args);
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err.rfind("mxmtool " + cmd + ": ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find(c.path), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.why.empty() ? (cmd == "convert" ? "not an XM module" : "cut short") : c.why),
                std::string::npos)
          << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      for (const fs::path& out : {wav, mxm}) {
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(fs::exists(out.string() + ".part"));
      }
    }
  }
  fs::remove_all(dir);
}

// Usage errors: stderr only, with the program's name, exit code 2.
TEST_F(MxmTool, UsageErrorsGoToStderrWithCode2) {
  Write(Song().Build());
  const std::string f = testrun::Quoted(file.string());
  const std::string wav = testrun::Quoted(file.string() + ".wav");
  const std::pair<std::string, std::string> cases[] = {
      {"", "mxmtool: no command given"},
      {"bogus", "mxmtool: unknown command 'bogus'"},
      {"info", "usage: mxmtool info FILE"},
      {"info --bogus", "mxmtool info: unknown option --bogus"},
      {"trace " + f + " --ticks abc", "mxmtool trace: --ticks takes a whole number of 0 or more, not abc"},
      {"trace " + f + " --ticks -3", "mxmtool trace: --ticks takes a whole number of 0 or more, not -3"},
      {"trace " + f + " --ticks", "mxmtool trace: --ticks needs a number"},
      {"trace " + f + " --start-order 999", "mxmtool trace: the song has 2 positions (--start-order 0 to 1)"},
      {"play " + f + " --wav " + wav + " --start-order 999",
       "mxmtool play: the song has 2 positions (--start-order 0 to 1)"},
      {"play " + f + " --wav " + wav + " --seconds abc", "mxmtool play: --seconds: 'abc' is not a number"},
      {"play " + f + " --wav " + wav + " --seconds 0", "mxmtool play: --seconds: 0 is not more than 0"},
      {"play " + f + " --wav " + wav + " --start-order 1.5", "mxmtool play: --start-order: 1.5 is not a whole number"},
      {"play " + f + " --wav " + wav + " --bogus", "mxmtool play: "},
      {"play " + f + " --wav ''", "mxmtool play: --wav: needs a file, not \"\""},
      {"convert --headroom 25 " + f + " " + wav, "mxmtool convert: --headroom takes 0 to 24 (dB)"},
      {"convert --headroom 6dB " + f + " " + wav, "mxmtool convert: --headroom takes 0 to 24 (dB)"},
      {"convert " + f + " " + wav + " --headroom", "mxmtool convert: --headroom takes 0 to 24 (dB)"},
      {"play " + f + " --wav " + testrun::Quoted(fs::temp_directory_path().string()),
       "mxmtool play: cannot write " + fs::temp_directory_path().string() + " (--wav): it is a folder"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args);
    const testrun::CommandRun r = testrun::RunCommand((fs::path(HORIZON_BUILD_DIR) / "mxmtool").string() + " " + args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(message, 0), 0u) << r.err;
    EXPECT_FALSE(fs::exists(file.string() + ".wav"));
  }
  // The trace refused prints no tick either (stdout checked above).
}

TEST_F(MxmTool, VersionAndExitCodesInTheHelp) {
  const std::string tool = (fs::path(HORIZON_BUILD_DIR) / "mxmtool").string();
  const testrun::CommandRun v = testrun::RunCommand(tool + " --version");
  EXPECT_EQ(v.code, 0);
  EXPECT_EQ(v.out, "mxmtool " HORIZON_VERSION "\n");
  // Each command's help lists its options, and every one the exit codes.
  const std::pair<const char*, std::vector<const char*>> helps[] = {
      {"--help", {"convert", "info", "play", "trace"}},
      {"info --help", {"--help"}},
      {"trace --help", {"--ticks", "--start-order"}},
      {"play --help", {"--wav", "--seconds", "--start-order", "--gus-memory", "--lead-in"}},
      {"convert --help", {"--quiet", "--fit", "--gus-memory"}},
  };
  for (const auto& [help, options] : helps) {
    SCOPED_TRACE(help);
    const testrun::CommandRun r = testrun::RunCommand(tool + " " + help);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    for (const char* code : {"Exit codes: 0", "1 an input file", "2 a usage error", "130, 143 and 129", "141"})
      EXPECT_NE(r.out.find(code), std::string::npos) << code << "\n" << r.out;
    for (const char* option : options) EXPECT_NE(r.out.find(option), std::string::npos) << option << "\n" << r.out;
  }
}

// play's WAV starts with the music: not with the silence of the sample
// upload or of the player's first tick. --lead-in keeps both; --seconds
// counts from the music either way.
TEST_F(MxmTool, PlayedWavStartsWithTheMusic) {
  Module m = Song();
  m.samples8.assign(200000, 0x40);  // an upload that takes a while
  m.instruments[0] = Instrument::Simple(0, 200000);
  Write(m.Build());
  struct Wav {
    size_t frames = 0, firstSound = 0;
    uint32_t rate = 0;
  };
  auto play = [&](const std::string& extra) {
    const PlayedWav p = Play("--seconds 1 " + extra);
    Wav w;
    w.rate = p.rate;
    w.frames = p.samples.size() / 2;
    while (w.firstSound < w.frames && p.samples[2 * w.firstSound] == 0 && p.samples[2 * w.firstSound + 1] == 0)
      ++w.firstSound;
    return w;
  };
  const Wav music = play(""), lead = play("--lead-in");
  ASSERT_GT(music.rate, 0u);
  EXPECT_LT(music.firstSound, music.rate / 500) << "more than 2 ms of silence before the first note";
  EXPECT_NEAR(static_cast<double>(music.frames), music.rate, music.rate * 0.011);  // 1 s, to one 10 ms step
  EXPECT_GT(lead.firstSound, music.firstSound + lead.rate / 20) << "the upload's silence is kept with --lead-in";
  EXPECT_GT(lead.frames, music.frames + lead.rate / 20) << "and comes before the second of music";
}

// play hands the card the samples it would upload (the driver skips its
// upload when the card already holds them) and lets the upload's time pass:
// the music is the same to the last bit as after the upload through the
// ports, which --lead-in still does. Also for a card too small for the
// samples, where the upload's writes past its memory go nowhere.
TEST_F(MxmTool, PlayedMusicIsTheSameWithoutTheUpload) {
  Module m = Song();
  m.samples8.resize(300000);
  for (size_t i = 0; i < m.samples8.size(); ++i)
    m.samples8[i] = static_cast<uint8_t>((i * 7 + (i >> 9) * 13) & 0xFF);
  m.instruments[0] = Instrument::Simple(0, 300000);
  // One high note played on for three seconds: it reaches the top of a 256 KB card.
  m.patterns = {Pattern(64).At(0, Ev(0).Note(96, 1)).At(1, Ev(1).Fx(0x0F, 0x20))};
  m.orders = {0};
  Write(m.Build());
  auto play = [&](const std::string& extra) { return Play("--seconds 3 " + extra).samples; };
  for (const char* memory : {"1024", "256"}) {
    SCOPED_TRACE(memory);
    const std::vector<int16_t> music = play(std::string("--gus-memory ") + memory);
    const std::vector<int16_t> uploaded = play(std::string("--gus-memory ") + memory + " --lead-in");
    ASSERT_GT(music.size(), 2000u);
    // The music's first frames, found in the run with the upload, and all that follows them.
    const auto at = std::search(uploaded.begin(), uploaded.end(), music.begin(), music.begin() + 2000);
    ASSERT_NE(at, uploaded.end());
    // --seconds counts from the start of the music there, from the first notes here: the common
    // part, without its last 0.1 s, where the shorter run stops the music. (Three seconds, longer
    // than the upload: the music is the WAV's longest stretch, not converted.)
    const size_t common = std::min(music.size(), static_cast<size_t>(uploaded.end() - at)) - 2 * 4410;
    ASSERT_GT(common, music.size() * 8 / 10);
    EXPECT_TRUE(std::equal(music.begin(), music.begin() + static_cast<std::ptrdiff_t>(common), at));
    EXPECT_NE(std::count(music.begin(), music.end(), int16_t{0}), static_cast<std::ptrdiff_t>(music.size()));
  }
}

// SIGTERM, Ctrl+C or a hang-up in the middle of a long play: exit 143, 130
// or 129 and no WAV, not even its temporary.
TEST_F(MxmTool, InterruptedPlayLeavesNoWav) {
  Write(Song().Build());
  const std::string wav = file.string() + ".wav";
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const std::string tool = (fs::path(HORIZON_BUILD_DIR) / "mxmtool").string();
      freopen("/dev/null", "w", stderr);
      execl(tool.c_str(), tool.c_str(), "play", file.c_str(), "--wav", wav.c_str(), "--seconds", "3000", nullptr);
      _exit(127);
    }
    for (int i = 0; i < 2000 && !fs::exists(wav + ".part"); ++i) usleep(5000);
    usleep(100000);  // into the music
    kill(pid, sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
    EXPECT_FALSE(fs::exists(wav));
    EXPECT_FALSE(fs::exists(wav + ".part"));
  }
}

// The pipe play reports its progress to closes (`2>&1 | head -1`): the play
// ends as an interrupted one, exit 141, no WAV.
TEST_F(MxmTool, PlayIntoAClosedPipeLeavesNoWav) {
  Write(Song().Build());
  const std::string wav = file.string() + ".wav";
  const std::string tool = (fs::path(HORIZON_BUILD_DIR) / "mxmtool").string();
  EXPECT_EQ(testrun::RunIntoAClosingPipe({tool, "play", file.string(), "--wav", wav, "--seconds", "3000"}, STDERR_FILENO),
            128 + SIGPIPE);
  EXPECT_FALSE(fs::exists(wav));
  EXPECT_FALSE(fs::exists(wav + ".part"));
}

// convert prints its summary before it keeps the module: when standard
// output is a pipe already closed, or a full disk, the run ends as a failed
// write of it does (141, 2) and OUT is not kept.
TEST_F(MxmTool, ConvertKeepsNoModuleWhenItsSummaryCannotBeWritten) {
  xm::Module song;
  song.patterns.resize(1);
  song.patterns[0].cells.assign(64 * song.channels, xm::Cell{});
  const std::vector<uint8_t> bytes = xm::WriteXm(song);
  const std::string tool = (fs::path(HORIZON_BUILD_DIR) / "mxmtool").string();
  const std::string in = file.string() + ".xm", out = file.string() + ".out.mxm";
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<std::streamsize>(bytes.size()));
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);  // no reader
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    execl(tool.c_str(), tool.c_str(), "convert", in.c_str(), out.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGPIPE) << status;
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(fs::exists(out + ".part"));
  const fs::path full = file.string() + ".full";
  if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
    const testrun::CommandRun r = testrun::RunCommand(tool + " convert " + testrun::Quoted(in) + " " +
                                                      testrun::Quoted(out) + " > " + testrun::Quoted(full.string()));
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "mxmtool convert: cannot write standard output: No space left on device\n");
    EXPECT_FALSE(fs::exists(out));
    fs::remove(full);
  }
  const testrun::CommandRun kept = testrun::RunCommand(tool + " convert " + testrun::Quoted(in) + " " + testrun::Quoted(out));
  EXPECT_EQ(kept.code, 0) << kept.err;
  EXPECT_TRUE(fs::exists(out));
  fs::remove(out);
  fs::remove(in);
}

// convert's OUT and play's --wav are a regular file or a new name, and not
// the module read: anything else is refused before any work, exit 2, and is
// on disk afterwards as it was. A regular file is replaced.
TEST_F(MxmTool, OutputsNeverReplaceWhatIsNoRegularFile) {
  Write(Song().Build());
  const std::string tool = (fs::path(HORIZON_BUILD_DIR) / "mxmtool").string() + " ";
  const fs::path dir = fs::temp_directory_path() / ("mxm_tool_outputs_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::vector<outputs::Target> targets = outputs::Refused(dir, false);
  targets.push_back({"the module itself", file, "it is also an input of this run (the module)"});
  const std::string module = testrun::Quoted(file.string());
  const auto before = outputs::Snapshot(dir);
  const std::string moduleBefore = outputs::OnDisk(file);
  for (const auto& [command, label] : {std::pair{"convert", "OUT.mxm"}, {"play", "--wav"}}) {
    for (const outputs::Target& t : targets) {
      SCOPED_TRACE(std::string(command) + " to " + t.name);
      const std::string out = testrun::Quoted(t.path.string());
      const testrun::CommandRun r = testrun::RunCommand(
          "timeout 20 " + tool + command + " " + module + (std::string(command) == "play" ? " --wav " : " ") + out);
      EXPECT_EQ(r.code, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "mxmtool " + std::string(command) + ": cannot write " + t.path.string() + " (" + label +
                           "): " + t.reason + "\n");
    }
  }
  EXPECT_EQ(outputs::Snapshot(dir), before);
  EXPECT_EQ(outputs::OnDisk(file), moduleBefore);
  const testrun::CommandRun r =
      testrun::RunCommand(tool + "play " + module + " --seconds 1 --wav " + testrun::Quoted((dir / "file").string()));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "file")));
  EXPECT_GT(fs::file_size(dir / "file"), 44u * 1000);
  fs::remove_all(dir);
}

// A command whose standard output cannot be written (a full disk: a node
// like /dev/full, made here) says so on stderr and exits 2.
TEST_F(MxmTool, AFailedWriteOfStandardOutputIsAnError) {
  Write(Song().Build());
  const fs::path full = file.string() + ".full";
  if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) GTEST_SKIP() << "no mknod here";
  const std::string f = testrun::Quoted(file.string());
  const std::pair<std::string, std::string> cases[] = {
      {"info " + f, "mxmtool info"}, {"trace " + f, "mxmtool trace"}, {"trace " + f + " --ticks 100000000", "mxmtool trace"},
      {"info --help", "mxmtool info"}, {"--help", "mxmtool"},
  };
  for (const auto& [args, program] : cases) {
    SCOPED_TRACE(args);
    const testrun::CommandRun r = testrun::RunCommand("timeout 20 " + (fs::path(HORIZON_BUILD_DIR) / "mxmtool").string() +
                                                      " " + args + " > " + testrun::Quoted(full.string()));
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, program + ": cannot write standard output: No space left on device\n");
  }
  fs::remove(full);
}

}  // namespace
}  // namespace mxmtest
