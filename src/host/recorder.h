// --record FILE.mp4: the monitor as a film, through Debian's ffmpeg.
//
// One picture per virtual retrace, each with its own time: 70 Hz and 60 Hz
// stretches each play evenly at the mode's own refresh (the MP4 carries
// variable frame timing). A worker thread widens each picture to 640x960
// (sharp pixels, the same size in every mode) and writes it to ffmpeg on a
// pipe as raw RGB; ffmpeg doubles the width with nearest-neighbour scaling and
// encodes H.264 at a constant rate factor. When the run ends the retrace times
// are put on the frames as the film is muxed with the sound (collected into a
// temporary WAV). The output appears under its name only when it is complete.
#pragma once
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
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

// The frame times as an ffmpeg expression of a frame's index `index` (an
// expression itself): pieces of even steps, each within one PIT count of the
// times given. `times` rise; the last is where the film ends, not a frame.
std::string FrameTimeExpression(const std::vector<platform::Clock>& times, const std::string& index);

class Recorder {
 public:
  static constexpr int kWidth = 1280, kHeight = 960;            // the film
  static constexpr int kPipeWidth = kWidth / 2, kPipeHeight = kHeight;  // what ffmpeg is handed
  static constexpr uint32_t kSoundRate = 44100;                 // Hz, the sound track

  ~Recorder();

  // Checks the output can be written and starts ffmpeg; `quality` is x264's
  // rate factor (0-51, lower is better and larger). False with `error`.
  bool Open(const std::string& path, int quality, std::string& error);
  void SetSound(SoundSource sound) { sound_ = std::move(sound); }
  // The monitor's picture at the retrace starting at machine time `at`.
  void Retrace(platform::Clock at, const platform::Picture& monitor);
  // Finishes the film at machine time `end` and puts it in place. False with
  // `error` (nothing is left behind then).
  bool Finish(platform::Clock end, std::string& error);
  uint64_t FramesWritten() const { return times_.size(); }

 private:
  struct Slot {
    platform::Picture picture;
    bool full = false;
  };
  void Queue(const platform::Picture& picture);
  void Writer();
  bool WriteFrame(const uint8_t* rgb);
  void StopWriter();
  void TakeSound(platform::Clock upTo);
  void Discard();

  std::string path_, videoTemp_, wavTemp_, finalTemp_, ffmpeg_;
  pid_t child_ = -1;
  int pipe_ = -1;
  bool failed_ = false;   // a sound write failed (main thread)
  std::vector<platform::Clock> times_;  // each frame's machine time
  SoundSource sound_;
  std::FILE* wav_ = nullptr;
  uint64_t wavSamples_ = 0;
  std::vector<int16_t> soundBuffer_;

  // The hand-over to the writer thread: a ring of pictures.
  std::thread writer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  size_t head_ = 0, tail_ = 0;  // next slot to fill, next slot to write
  bool closing_ = false;
  bool writeFailed_ = false;    // guarded by mutex_
};

}  // namespace host
