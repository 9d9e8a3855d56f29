// --record FILE.mp4: the monitor as a film, through Debian's ffmpeg.
//
// One picture per virtual retrace, written at a constant 70 frames per second:
// each 1/70 s of machine time shows the picture of the last retrace before it,
// so 70 Hz modes give every retrace once and 60 Hz stretches repeat one
// picture in six. Frames go to ffmpeg as raw RGB on a pipe at 1280x960 (sharp
// pixels, scaled here so that a change of mode never changes the input size),
// H.264 in MP4. The sound, when there is a source, is collected into a
// temporary WAV and muxed in when the run ends. The output appears under its
// name only when it is complete.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/scanout.h"

namespace host {

// The card's output for the sound track: interleaved 16-bit stereo at `rate`.
struct SoundSource {
  uint32_t rate = 0;  // samples per second; 0 = no sound track
  // Appends the samples rendered up to machine time `upTo`.
  std::function<void(platform::Clock upTo, std::vector<int16_t>& out)> take;
};

// The ffmpeg on PATH, or "" when there is none.
std::string FindFfmpeg();

class Recorder {
 public:
  static constexpr int kWidth = 1280, kHeight = 960;
  static constexpr uint32_t kFps = 70;
  static constexpr uint32_t kSoundRate = 44100;  // Hz, the sound track

  ~Recorder();

  // Checks the output can be written and starts ffmpeg. False with `error`.
  bool Open(const std::string& path, std::string& error);
  void SetSound(SoundSource sound) { sound_ = std::move(sound); }
  // The monitor's picture at the retrace starting at machine time `at`.
  void Retrace(platform::Clock at, const platform::Picture& monitor);
  // Writes the frames up to machine time `end`, finishes the file and puts it
  // in place. False with `error` (nothing is left behind then).
  bool Finish(platform::Clock end, std::string& error);
  uint64_t FramesWritten() const { return slot_; }

 private:
  void EmitUpTo(platform::Clock t, bool inclusive);
  bool WriteFrame(const uint8_t* rgb);
  void TakeSound(platform::Clock upTo);
  void Discard();

  std::string path_, videoTemp_, wavTemp_, finalTemp_, ffmpeg_;
  pid_t child_ = -1;
  int pipe_ = -1;
  bool failed_ = false;
  uint64_t slot_ = 0;  // next 1/70 s slot to write
  platform::Picture last_, scaled_;
  SoundSource sound_;
  std::FILE* wav_ = nullptr;
  uint64_t wavSamples_ = 0;
  std::vector<int16_t> soundBuffer_;
};

}  // namespace host
