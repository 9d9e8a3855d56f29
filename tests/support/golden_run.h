// Golden-frame runs: the real program run headless over a silent song built in
// code, the raw FrameBuffer dumped at every PresentFrame, the frame log telling
// which part each presented frame belongs to. Chosen frames are hashed into a
// record of lines "frame part hash" and compared with a file under
// tests/golden/.
//
// HORIZON_REGENERATE_GOLDEN=1 rewrites the record instead; do that only when a
// change of the pictures is meant.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "mxm_builder.h"

namespace golden {

namespace fs = std::filesystem;

constexpr size_t kFrameBytes = 153600;  // 320x240 RGB565

inline bool Regenerating() { return std::getenv("HORIZON_REGENERATE_GOLDEN") != nullptr; }

// What keeps a golden test from comparing, if anything: a missing record fails the test.
inline std::optional<std::string> MissingRecord(const fs::path& record) {
  if (!Regenerating() && !fs::exists(record)) return "no recorded frames at " + record.string() + ": run with HORIZON_REGENERATE_GOLDEN=1";
  return std::nullopt;
}

// A song of silent orders at speed 1, tempo 255 (a row is 1/102 s), one
// pattern per distinct length, in the order the lengths first appear.
inline std::vector<uint8_t> SilentSong(const std::vector<uint32_t>& rowsPerOrder) {
  mxmtest::Module m;
  m.speed = 1;
  m.tempo = 255;
  m.instruments.push_back(mxmtest::Instrument::Simple(0, 64));
  m.samples8.assign(64, 0);
  m.orders.clear();
  std::map<uint32_t, uint8_t> patternOf;
  for (uint32_t rows : rowsPerOrder) {
    auto [it, added] = patternOf.try_emplace(rows, static_cast<uint8_t>(m.patterns.size()));
    if (added) m.patterns.push_back(mxmtest::Pattern(rows));
    m.orders.push_back(it->second);
  }
  return m.Build();
}

// FNV-1a of a picture, as 16 hex digits.
inline std::string Hash(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// One run of the program in a directory of this process, removed afterwards.
class Run {
 public:
  explicit Run(const std::string& tag)
      : dir_(fs::temp_directory_path() / ("horizon-" + tag + "-golden-" + std::to_string(getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    fs::create_directories(dir_ / "dumps");
  }
  ~Run() { fs::remove_all(dir_); }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Runs the show with a ball mask that hides nothing; returns the exit code.
  int Play(const std::vector<uint8_t>& song, const char* frameCostMs) {
    WriteData(song);
    const std::string cmd = std::string(HORIZON_BINARY) + " --headless --data " + (dir_ / "data").string() +
                            " --frame-cost " + frameCostMs + " --dump-frames " + (dir_ / "dumps").string() +
                            " --log-frames " + (dir_ / "log").string() + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    if (!WIFEXITED(status)) return -1;
    ReadLog();
    return WEXITSTATUS(status);
  }

  // Runs the precalculation alone with the same data and returns the whole
  // WorkArena as it stands after it (empty if the run failed).
  std::string PrecalculatedArena(const std::vector<uint8_t>& song) {
    WriteData(song);
    const fs::path arena = dir_ / "arena";
    const std::string cmd = std::string(HORIZON_BINARY) + " --headless --data " + (dir_ / "data").string() +
                            " --precalc-only --dump-arena " + arena.string() + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return "";
    std::ifstream dump(arena, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(dump)), std::istreambuf_iterator<char>());
  }

  // The part of every presented frame: element n - 1 for frame n (the log and
  // the dumps both count the presented frames from 1).
  const std::vector<int>& Parts() const { return parts_; }

  // "frame part hash" of the dump of one presented frame; empty if the dump
  // is missing or not a whole FrameBuffer.
  std::string Line(int frame) const {
    char name[32];
    std::snprintf(name, sizeof name, "%06d.rgb565", frame);
    std::ifstream dump(dir_ / "dumps" / name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(dump)), std::istreambuf_iterator<char>());
    if (bytes.size() != kFrameBytes) return "";
    return std::to_string(frame) + ' ' + std::to_string(parts_.at(frame - 1)) + ' ' + Hash(bytes) + '\n';
  }

 private:
  void WriteData(const std::vector<uint8_t>& song) {
    std::ofstream(dir_ / "data" / "module.mxm", std::ios::binary)
        .write(reinterpret_cast<const char*>(song.data()), static_cast<std::streamsize>(song.size()));
    std::ofstream(dir_ / "data" / "ball.raw", std::ios::binary) << std::string(65536, '\x40');
  }

  void ReadLog() {
    std::ifstream log(dir_ / "log");
    std::string line;
    while (std::getline(log, line)) {
      const auto at = line.find("\"part\":");
      parts_.push_back(at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 7));
    }
  }

  fs::path dir_;
  std::vector<int> parts_;
};

// Compares the lines got with the record, or rewrites the record when
// regenerating. Line by line, so that a failure names the first frame (or
// buffer) that differs.
inline void MatchRecord(const fs::path& record, const std::string& got, const char* fields = "frame part hash") {
  if (Regenerating()) {
    fs::create_directories(record.parent_path());
    std::ofstream(record) << got;
    std::printf("recorded %zu lines in %s\n", static_cast<size_t>(std::count(got.begin(), got.end(), '\n')),
                record.string().c_str());
    return;
  }
  std::ifstream file(record);
  const std::string want((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::istringstream a(got), b(want);
  std::string la, lb;
  int n = 0;
  while (true) {
    const bool ha = static_cast<bool>(std::getline(a, la)), hb = static_cast<bool>(std::getline(b, lb));
    if (!ha && !hb) break;
    ++n;
    ASSERT_EQ(la, lb) << "line " << n << " (" << fields << ") of " << record.string();
  }
}

}  // namespace golden
