// Writes the seed corpora of the input fuzzers from real XM modules, each cut
// to a small sample of itself (a few song positions of a few rows, short
// sample data) so that it fits the fuzzers' length limit:
//   DIR/fit/NAME-K.xm      a control byte K and the cut XM (convert --fit)
//   DIR/card/NAME-K.mxm    three control bytes and the cut module converted
//   DIR/player/NAME.mxm    the converted module alone (the player fuzzer)
//   DIR/archive/NAME.bin   a control byte and a program with module.mxm and
//                          ball.raw appended (-clear: its directory in the clear)
//   DIR/ultrasnd/N         ULTRASND values, accepted and refused
//   DIR/command_line/N     horizon command lines, the arguments zero-separated
// usage: fuzz_seeds DIR MODULE.xm...
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/host/archive.h"
#include "xm/mxm_writer.h"
#include "xm/xm_reader.h"
#include "xm/xm_writer.h"

namespace {

constexpr int kPositions = 4;       // song positions kept
constexpr uint16_t kRows = 24;      // rows kept of each pattern
constexpr size_t kPoints = 96;      // sample points kept of each sample

bool Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f && std::fclose(f) != 0) return false;
  if (!ok) std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", path.c_str());
  return ok;
}

std::vector<uint8_t> Read(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
  }
  return bytes;
}

// The first song positions, their patterns' first rows, every sample's first points.
void Cut(xm::Module& m) {
  std::map<int, int> renumbered;
  std::vector<xm::Pattern> patterns;
  m.songLength = static_cast<uint16_t>(std::min<int>(m.songLength, kPositions));
  for (int k = 0; k < m.songLength; ++k) {
    const int p = m.orders[k];
    if (p >= static_cast<int>(m.patterns.size())) continue;
    if (!renumbered.count(p)) {
      renumbered[p] = static_cast<int>(patterns.size());
      xm::Pattern cut = m.patterns[p];
      cut.rows = std::min(cut.rows, kRows);
      cut.cells.resize(static_cast<size_t>(cut.rows) * m.channels);
      patterns.push_back(std::move(cut));
    }
    m.orders[k] = static_cast<uint8_t>(renumbered[p]);
  }
  std::fill(m.orders.begin() + m.songLength, m.orders.end(), 0);
  m.patterns = std::move(patterns);
  m.restart = 0;
  for (xm::Instrument& i : m.instruments)
    for (xm::Sample& s : i.samples) {
      if (s.data.size() > kPoints) s.data.resize(kPoints);
      const uint32_t n = static_cast<uint32_t>(s.data.size());
      if (s.loopStart >= n) {
        s.loopStart = s.loopLength = 0;
        s.type = static_cast<uint8_t>(s.type & ~3);
      } else {
        s.loopLength = std::min(s.loopLength, n - s.loopStart);
      }
    }
}

std::vector<uint8_t> Prefixed(std::vector<uint8_t> control, const std::vector<uint8_t>& file) {
  control.insert(control.end(), file.begin(), file.end());
  return control;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fuzz_seeds DIR MODULE.xm...\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  for (const char* sub : {"fit", "card", "player", "archive", "ultrasnd", "command_line"})
    std::filesystem::create_directories(dir / sub);
  bool ok = true;
  int cut = 0;
  for (int a = 2; a < argc; ++a) {
    const std::vector<uint8_t> bytes = Read(argv[a]);
    xm::Module m;
    std::string error;
    if (!xm::ReadXm(bytes.data(), bytes.size(), m, error)) {
      std::fprintf(stderr, "fuzz_seeds: %s: %s (left out)\n", argv[a], error.c_str());
      continue;
    }
    Cut(m);
    const std::string name = std::filesystem::path(argv[a]).stem().string();
    const std::vector<uint8_t> xmBytes = xm::WriteXm(m);
    // Fitted to a quarter and to half of what the samples need, and to the smallest card.
    for (const uint8_t k : {uint8_t{64}, uint8_t{128}, uint8_t{255}})
      ok &= Write(dir / "fit" / (name + "-" + std::to_string(k) + ".xm"), Prefixed({k}, xmBytes));
    std::vector<uint8_t> mxm;
    xm::ConvertReport report;
    if (!xm::WriteMxm(m, mxm, report, error)) {
      std::fprintf(stderr, "fuzz_seeds: %s: %s (no module seeds)\n", argv[a], error.c_str());
      continue;
    }
    ok &= Write(dir / "player" / (name + ".mxm"), mxm);
    // Each card size against each other renderer, from the start and from the last kept position.
    for (uint8_t control = 0; control < 9; ++control)
      ok &= Write(dir / "card" / (name + "-" + std::to_string(control) + ".mxm"),
                  Prefixed({control, static_cast<uint8_t>(control % 2 ? m.songLength - 1 : 0), 0}, mxm));
    // A program with its archive; and the same with the directory in the clear.
    std::vector<uint8_t> program(64, 0x90);
    platform::AppendArchive(program, {{"module.mxm", mxm}, {"ball.raw", std::vector<uint8_t>(256, 0x40)}});
    ok &= Write(dir / "archive" / (name + ".bin"), Prefixed({0}, program));
    const size_t directory = program.size() - platform::kArchiveTrailer - 2 * platform::kArchiveEntry;
    platform::ScrambleDirectory(program.data() + directory, 2 * platform::kArchiveEntry);
    ok &= Write(dir / "archive" / (name + "-clear.bin"), Prefixed({1}, program));
    ++cut;
  }
  const char* values[] = {"240,1,1,5,5", "220,3,3,7,7", "260,5,5,11,11", "0240,1,1,5,5", "240,@,1,5,5",
                          "2A0,1,1,5,5", "240", "FFF0,1", ""};
  int n = 0;
  for (const char* v : values)
    ok &= Write(dir / "ultrasnd" / std::to_string(n++), std::vector<uint8_t>(v, v + std::char_traits<char>::length(v)));
  const std::vector<std::vector<std::string>> lines = {
      {"--headless", "--wav", "show.wav", "--log-frames", "show.jsonl"},
      {"--headless", "--frame-cost", "9", "--gus-memory", "256", "--video-card", "banked", "--escape-at", "12"},
      {"--no-gus", "--escape-at=3.5", "--memory", "8"},
      {"--ultrasnd", "220,1,1,5,5", "--data", "data", "--precalc-only", "--dump-arena", "arena.bin"},
      {"--record", "show.mp4", "--record-quality", "18"},
      {"--replay-clock", "own.jsonl", "--frames", "frames", "--dump-frames", "raw"},
      {"--video-card", "list"},
      {"--help"},
      {"--version"},
  };
  n = 0;
  for (const auto& line : lines) {
    std::vector<uint8_t> bytes;
    for (const std::string& arg : line) {
      if (!bytes.empty()) bytes.push_back(0);
      bytes.insert(bytes.end(), arg.begin(), arg.end());
    }
    ok &= Write(dir / "command_line" / std::to_string(n++), bytes);
  }
  std::printf("fuzz_seeds: %d modules cut into %s\n", cut, dir.c_str());
  return ok && cut > 0 ? 0 : 1;
}
