// --record FILE: the monitor as a film, through Debian's ffmpeg.
//
// One picture per virtual retrace, each with its own time: 70 Hz and 60 Hz
// stretches each play evenly at the mode's own refresh (the film carries
// variable frame timing). A worker thread scales each picture (sharp pixels,
// the same size in every mode) and writes it to ffmpeg on a pipe as raw RGB.
// When the run ends the retrace times are put on the frames as the film is
// muxed with the sound (collected into a temporary WAV). The output appears
// under its name only when it is complete.
//
// Two kinds of film. FILE.mp4 is for watching: 640x960 on the pipe, doubled
// in width by ffmpeg to 1280x960 (so that the 4:2:0 colour planes hold one
// sample per monitor pixel) and encoded as H.264 at a constant rate factor,
// the sound as AAC. FILE.mkv is for keeping: the 640x480 picture that
// --frames writes, losslessly as FFV1 in RGB, and the card's samples exactly
// as --wav writes them, losslessly as FLAC, in Matroska (whose clock counts
// milliseconds: a frame is within half of one of its retrace).
#pragma once
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/wav_writer.h"
#include "platform/machine.h"
#include "platform/vga/scanout.h"

namespace host {

// The card's output for the sound track: interleaved 16-bit stereo at `rate`.
struct SoundSource {
  uint32_t rate = 0;  // samples per second; 0 = `take` only runs the card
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
  enum class Kind { kFilm, kArchive };
  static constexpr int kWidth = 1280, kHeight = 960;                // the MP4
  static constexpr int kArchiveWidth = 640, kArchiveHeight = 480;   // the Matroska film, as --frames
  static constexpr uint32_t kSoundRate = 44100;                     // Hz, the MP4's sound track

  // A name ending in .mkv (in any case) is kept losslessly.
  static Kind KindOf(const std::string& path);

  ~Recorder();

  // Checks the output can be written and starts ffmpeg; `quality` is x264's
  // rate factor for the MP4 (0-51, lower is better and larger). False with `error`.
  bool Open(const std::string& path, int quality, std::string& error);
  Kind kind() const { return kind_; }
  // The MP4's sound: samples at `rate`. For the Matroska film `take` only
  // runs the card up to the time given; its samples come through CardSound.
  void SetSound(SoundSource sound) { sound_ = std::move(sound); }
  // The Matroska film's sound track, to be fed the card's samples as --wav
  // is (null for an MP4).
  std::shared_ptr<WavWriter> CardSound() const { return cardSound_; }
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

  std::vector<std::string> EncoderArguments(int quality) const;
  std::vector<std::string> MuxArguments(platform::Clock end) const;
  bool FinishSound();

  Kind kind_ = Kind::kFilm;
  int pipeWidth_ = 0, pipeHeight_ = 0;  // what ffmpeg is handed
  std::string path_, videoTemp_, wavTemp_, finalTemp_, ffmpeg_;
  pid_t child_ = -1;
  int pipe_ = -1;
  bool failed_ = false;   // a sound write failed (main thread)
  std::vector<platform::Clock> times_;  // each frame's machine time
  SoundSource sound_;
  std::FILE* wav_ = nullptr;
  uint64_t wavSamples_ = 0;
  std::vector<int16_t> soundBuffer_;
  std::shared_ptr<WavWriter> cardSound_;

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
