// Reading back the 16-bit WAV files that mxmtool play and horizon write, and
// measuring them: what a listener with a scope would see.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace testwav {

struct Wav {
  uint32_t rate = 0, channels = 0, bits = 0;
  std::vector<int16_t> samples;  // interleaved
};

// The plain 44-byte header the writer makes; false for anything else.
inline bool ReadWav(const std::filesystem::path& p, Wav& w) {
  std::ifstream in(p, std::ios::binary);
  const std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (f.size() < 44 || std::memcmp(f.data(), "RIFF", 4) || std::memcmp(f.data() + 8, "WAVEfmt ", 8)) return false;
  auto u32 = [&](size_t at) { return uint32_t{f[at]} | f[at + 1] << 8 | f[at + 2] << 16 | uint32_t{f[at + 3]} << 24; };
  w.channels = f[22];
  w.rate = u32(24);
  w.bits = f[34];
  const uint32_t data = u32(40);
  if (u32(4) != 36 + data || f.size() != 44 + data) return false;
  w.samples.resize(data / 2);
  std::memcpy(w.samples.data(), f.data() + 44, data);
  return true;
}

// The frequency of a steady tone in one channel, from its rising zero
// crossings (placed between samples by linear interpolation) between `from`
// seconds and `margin` seconds before the end, away from the note's start
// and the ramp down at the end; 0 when there are fewer than two.
inline double ToneHz(const Wav& w, uint32_t channel, double from, double margin) {
  const size_t frames = w.samples.size() / w.channels, end = frames - static_cast<size_t>(margin * w.rate);
  auto at = [&](size_t k) { return static_cast<double>(w.samples[k * w.channels + channel]); };
  double first = -1, last = -1;
  size_t crossings = 0;
  for (size_t k = static_cast<size_t>(from * w.rate); k + 1 < end && end <= frames; ++k)
    if (at(k) < 0 && at(k + 1) >= 0) {
      last = static_cast<double>(k) + -at(k) / (at(k + 1) - at(k));
      if (first < 0) first = last;
      ++crossings;
    }
  return crossings < 2 ? 0 : static_cast<double>(crossings - 1) * w.rate / (last - first);
}

// Samples (one channel's values) at either end of the 16-bit range.
inline size_t ClippedSamples(const Wav& w) {
  size_t n = 0;
  for (int16_t s : w.samples) n += s == 32767 || s == -32768;
  return n;
}

}  // namespace testwav
