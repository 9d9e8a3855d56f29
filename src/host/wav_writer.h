// --wav FILE: the card's output as a WAV file, 16-bit stereo at the card's own
// rate, 617400 / voices Hz rounded to the nearest integer (44100 at 14 voices,
// 38588 for the true 38587.5 at 16). Where the voice count changed during the
// run (the reset before the music, the one after it), the stretches made at
// other rates are converted to the rate of the longest one. The file appears
// under its name only when it is complete. The samples go to the temporary
// file as they come; only a run with stretches at other rates reads them back
// to convert them when it ends.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

class WavWriter {
 public:
  static uint32_t FileRate(uint32_t voices) { return (617400 + voices / 2) / voices; }

  ~WavWriter();
  // Checks that the file can be written (its temporary name is created). False with `error`.
  bool Open(const std::string& path, std::string& error);
  void Put(const int16_t* samples, size_t frames, uint32_t voices);
  // Writes the file under its temporary name and renames it. False with `error`, leaving nothing.
  bool Close(std::string& error);
  bool IsOpen() const { return !path_.empty(); }
  uint64_t Frames() const;

 private:
  struct Stretch {
    uint32_t voices;
    uint64_t frames;
  };
  bool Rewrite(uint32_t voices, uint64_t& frames);

  std::string path_, temp_;
  std::FILE* file_ = nullptr;
  int failed_ = 0;  // the error of a write that went wrong: Close reports it
  std::vector<Stretch> stretches_;
  std::vector<char> buffer_;  // the file's stdio buffer
};

// The 44-byte header of a 16-bit stereo PCM WAV file with `frames` frames.
void WavHeader(uint8_t* header, uint32_t rate, uint64_t frames);

}  // namespace host
