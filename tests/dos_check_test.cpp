// HORIZON.EXE in DOSBox (whose VESA BIOS, sound card and timer were written by
// others) against the virtual PC: the first 40 seconds of music replayed
// natively from the DOS frame log give the same frames, and the WorkArena
// after the precalculation is the same to the byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "framework/frame_record.h"
#include "framework/work_arena.h"
#include "support/frame_logs.h"

namespace {

namespace fs = std::filesystem;
using framelogs::Horizon;
using framelogs::Lines;

fs::path DosExe() {
  if (const char* e = std::getenv("HORIZON_DOS_EXE")) return e;
  return fs::path(HORIZON_SOURCE_DIR) / "build" / "dos" / "HORIZON.EXE";
}

std::string Script() { return (fs::path(HORIZON_SOURCE_DIR) / "scripts" / "dosbox-run").string(); }

// One run of HORIZON.EXE in DOSBox: 40 s of music with its frame log and its arena.
struct DosRun {
  framelogs::TempDir dir{"dosbox-check"};
  framelogs::Result result;
  fs::path File(const char* name) const { return dir / name; }
  std::string Console() const {
    std::ifstream in(File("OUT.TXT"), std::ios::binary);
    return "\nHORIZON.EXE printed:\n" + std::string(std::istreambuf_iterator<char>(in), {});
  }
};

struct LogLine {
  std::map<std::string, uint64_t> fields;
  std::string text;
};

std::vector<LogLine> ReadLog(const fs::path& file) {
  std::vector<LogLine> log;
  for (const std::string& text : Lines(file)) {
    LogLine l{{}, text};
    for (const auto& [name, member] : framework::kFrameFields) {
      const std::string key = std::string("\"") + name + "\":";
      const size_t at = text.find(key);
      if (at != std::string::npos) l.fields[name] = std::strtoull(text.c_str() + at + key.size(), nullptr, 10);
    }
    log.push_back(l);
  }
  return log;
}

// The DOS log replayed natively: every line's fields equal.
void ExpectTheReplayFollows(const DosRun& run) {
  const std::vector<LogLine> dos = ReadLog(run.File("FRAMES.LOG"));
  // However fast DOSBox ran (a busy machine gives it fewer frames), the log reaches the Escape at 40 s.
  ASSERT_FALSE(dos.empty()) << run.Console();
  EXPECT_GE(static_cast<int32_t>(dos.back().fields.at("clock")), 40 * 1193182) << dos.back().text;
  const fs::path nativeLog = run.File("native.log");
  const framelogs::Result r =
      Horizon("--replay-clock " + run.File("FRAMES.LOG").string() + " --log-frames " + nativeLog.string());
  EXPECT_EQ(r.code, 0) << r.out;
  const std::vector<LogLine> native = ReadLog(nativeLog);
  EXPECT_EQ(native.size(), dos.size());

  // Every field of every line; the first difference in full, then how many lines differ in each field.
  std::map<std::string, int> differing;
  std::string first;
  for (size_t i = 0; i < dos.size() && i < native.size(); ++i) {
    for (const auto& [name, member] : framework::kFrameFields) {
      const auto d = dos[i].fields.find(name), n = native[i].fields.find(name);
      if (d == dos[i].fields.end() || n == native[i].fields.end() || d->second != n->second) {
        ++differing[name];
        if (first.empty()) first = "line " + std::to_string(i + 1) + ", " + name + ":\n  DOS    " + dos[i].text +
                                   "\n  native " + native[i].text;
      }
    }
  }
  std::ostringstream counts;
  for (const auto& [name, n] : differing) counts << ' ' << name << ": " << n << " lines";
  EXPECT_TRUE(differing.empty()) << first << "\ndiffering:" << counts.str();
}

void ExpectTheSameArena(const DosRun& run) {
  const fs::path nativeArena = run.File("native.arena");
  const framelogs::Result r = Horizon("--precalc-only --dump-arena " + nativeArena.string());
  ASSERT_EQ(r.code, 0) << r.out;
  std::ifstream a(run.File("ARENA.BIN"), std::ios::binary), b(nativeArena, std::ios::binary);
  const std::string dos(std::istreambuf_iterator<char>(a), {}), native(std::istreambuf_iterator<char>(b), {});
  ASSERT_EQ(dos.size(), size_t{framework::kWorkArenaBytes});
  ASSERT_EQ(native.size(), size_t{framework::kWorkArenaBytes});
  // Which buffers differ, with the first differing byte of each.
  static const char* const kNames[] = {
      "MarbleTexture", "NebulaTexture", "SoftMarbleTexture", "MixTexture", "TealMarbleTexture", "TealMixTexture",
      "FrameBuffer", "ScratchPicture", "SparePicture", "SmallMaps", "BannerSprite", "PlayerWorkArea",
      "EmblemSprite", "LargeTunnelMap", "LargeDiscMapRest", "SpareMap", "FlowerTable", "ZBuffer", "RadialTable",
      "ProjectedVertices", "VertexUV", "WorldMesh", "GlowRamp", "FadeTable", "CameraPath", "ReliefTexture",
      "BumpTable", "LightMap", "DissolveMap", "SpareTexture"};
  static_assert(std::size(kNames) == static_cast<size_t>(framework::Buffer::Count));
  std::string report;
  uint32_t start = 0;
  for (int b = 0; b <= static_cast<int>(framework::Buffer::Count); ++b) {
    const uint32_t end = b < static_cast<int>(framework::Buffer::Count) ? start + framework::kBufferBytes[b]
                                                                       : framework::kWorkArenaBytes;
    uint32_t count = 0, firstAt = 0;
    for (uint32_t i = start; i < end; ++i)
      if (dos[i] != native[i] && count++ == 0) firstAt = i;
    if (count) {
      char line[160];
      std::snprintf(line, sizeof line, "\n  %s: %u bytes differ, first at +%u (DOS %02x, native %02x)",
                    b < static_cast<int>(framework::Buffer::Count) ? kNames[b] : "(unused rest)", count,
                    firstAt - start, static_cast<uint8_t>(dos[firstAt]), static_cast<uint8_t>(native[firstAt]));
      report += line;
    }
    start = end;
  }
  EXPECT_EQ(report, "");
}

TEST(DosInDosBox, FortySecondsAndTheArenaAsOnTheVirtualPc) {
  if (std::system("command -v dosbox >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "dosbox is not installed (scripts/deps.sh test installs it)";
  ASSERT_TRUE(fs::exists(DosExe())) << "no " << DosExe() << ": scripts/build-dos builds it";
  DosRun run;
  run.result = framelogs::Run(Script() + " --exe " + DosExe().string() + " --timeout 240 " + run.dir.path().string() +
                              " -- /ESC 40 /LOG FRAMES.LOG /ARENA ARENA.BIN");
  ASSERT_EQ(run.result.code, 0) << run.result.out << run.Console();
  {
    SCOPED_TRACE("the frame log");
    ExpectTheReplayFollows(run);
  }
  if (::testing::Test::HasFailure()) {  // the logs stay for a look
    const fs::path keep = fs::path(HORIZON_BUILD_DIR) / "dos-check-failed";
    fs::create_directories(keep);
    for (const char* name : {"FRAMES.LOG", "native.log", "OUT.TXT"})
      if (fs::exists(run.File(name))) fs::copy_file(run.File(name), keep / name, fs::copy_options::overwrite_existing);
    ADD_FAILURE() << "the logs are kept in " << keep;
  }
  {
    SCOPED_TRACE("the arena");
    ExpectTheSameArena(run);
  }
}

}  // namespace
