#include "host/wav_writer.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "host/audio_sdl.h"
#include "platform/files.h"

namespace host {

void WavHeader(uint8_t* h, uint32_t rate, uint64_t frames) {
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  const auto data = static_cast<uint32_t>(frames * 4);
  std::memcpy(h, "RIFF", 4);
  put32(4, 36 + data);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(16, 16);
  put32(20, 1 | (2u << 16));  // PCM, two channels
  put32(24, rate);
  put32(28, rate * 4);
  put32(32, 4 | (16u << 16));  // 4 bytes a frame, 16 bits a sample
  std::memcpy(h + 36, "data", 4);
  put32(40, data);
}

WavWriter::~WavWriter() {
  if (!temp_.empty()) std::remove(temp_.c_str());
}

bool WavWriter::Open(const std::string& path, std::string& error) {
  if (std::string why; !platform::CheckOutputFile(path, why)) {
    error = "cannot write the WAV file " + path + ": " + why;
    return false;
  }
  temp_ = path + ".part";
  std::FILE* f = std::fopen(temp_.c_str(), "wb");
  if (!f) {
    error = "cannot write the WAV file " + path;
    temp_.clear();
    return false;
  }
  std::fclose(f);
  path_ = path;
  return true;
}

void WavWriter::Put(const int16_t* samples, size_t frames, uint32_t voices) {
  if (path_.empty() || frames == 0) return;
  if (stretches_.empty() || stretches_.back().voices != voices) stretches_.push_back({voices, {}});
  stretches_.back().samples.insert(stretches_.back().samples.end(), samples, samples + 2 * frames);
}

uint64_t WavWriter::Frames() const {
  uint64_t n = 0;
  for (const Stretch& s : stretches_) n += s.samples.size() / 2;
  return n;
}

bool WavWriter::Close(std::string& error) {
  if (path_.empty()) return true;
  std::map<uint32_t, uint64_t> framesAt;
  for (const Stretch& s : stretches_) framesAt[s.voices] += s.samples.size() / 2;
  uint32_t voices = 14;
  uint64_t most = 0;
  for (const auto& [v, n] : framesAt)
    if (n > most) most = n, voices = v;
  const uint32_t rate = FileRate(voices);

  std::FILE* f = std::fopen(temp_.c_str(), "wb");
  bool ok = f != nullptr;
  uint8_t header[44];
  if (ok) ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;  // rewritten below
  uint64_t frames = 0;
  std::vector<int16_t> converted;
  for (const Stretch& s : stretches_) {
    const std::vector<int16_t>* data = &s.samples;
    if (s.voices != voices) {
      Resampler r(rate);
      r.Put(s.samples.data(), s.samples.size() / 2, s.voices);
      r.Flush();
      converted.clear();
      r.Get(converted);
      data = &converted;
    }
    if (ok) ok = std::fwrite(data->data(), 2, data->size(), f) == data->size();
    frames += data->size() / 2;
  }
  WavHeader(header, rate, frames);
  if (ok) ok = std::fseek(f, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof header, f) == sizeof header;
  if (f && std::fclose(f) != 0) ok = false;
  if (ok) ok = std::rename(temp_.c_str(), path_.c_str()) == 0;
  if (!ok) {
    std::remove(temp_.c_str());
    error = "could not write the WAV file " + path_;
  }
  temp_.clear();
  path_.clear();
  stretches_.clear();
  return ok;
}

}  // namespace host
