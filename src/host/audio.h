// The card's output on the host's sound device, and the rate conversion that
// takes it there. The device's backends: SDL2 audio (src/host/sdl/audio_sdl.cpp),
// the page's AudioWorklet (src/web/audio_web.cpp), none (src/host/none/).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

// Card frames (16-bit stereo at 617400 / voices Hz) into a fixed rate, by
// linear interpolation on an exact clock: an input frame lasts voices x rate
// units, an output frame 617400, so no rounding of the card's rate creeps in
// and a change of the voice count keeps the time.
class Resampler {
 public:
  explicit Resampler(uint32_t outRate) : outRate_(outRate) {}

  // `frames` frames made with `voices` active voices.
  void Put(const int16_t* samples, size_t frames, uint32_t voices);
  // Appends every converted frame that is ready (left, right interleaved).
  void Get(std::vector<int16_t>& out);
  // The end of the input: the frames still held back come out with the next Get.
  void Flush() { Produce(true); }
  uint32_t OutRate() const { return outRate_; }

 private:
  void Produce(bool final);

  uint32_t outRate_;
  uint64_t unit_ = 0;           // units per input frame: voices x outRate_
  uint64_t pos_ = 0;            // the next output frame's place in in_, in units
  std::vector<int16_t> in_;     // input frames not yet passed
  std::vector<int16_t> ready_;  // converted frames not yet taken
};

// The sound device, fed from the machine's retrace hook. It keeps a small
// queue: kLeadSeconds of output cover a host frame of up to 50 ms without a
// gap, and the queue never grows past kMaxSeconds behind the picture.
class AudioDevice {
 public:
  static constexpr double kLeadSeconds = 0.06;
  static constexpr double kMaxSeconds = 0.10;

  // How a batch of converted frames joins a queue that holds `queued`: a
  // queue run dry (or not yet started) first gets the lead of silence, and
  // what would leave more than kMaxSeconds queued is skipped from the front
  // of the batch, so that the newest is kept.
  struct QueueStep {
    size_t silence = 0;  // frames of silence queued first
    size_t skip = 0;     // frames of the batch dropped
    size_t keep = 0;     // frames of the batch queued after them
  };
  static QueueStep Plan(size_t queued, size_t frames, uint32_t rate);

  ~AudioDevice();
  // Opens the default device (SDL_AUDIODRIVER chooses the driver). False with `error`.
  bool Open(std::string& error);
  void Put(const int16_t* samples, size_t frames, uint32_t voices);
  void Close();
  bool IsOpen() const { return device_ != 0; }
  uint32_t Rate() const { return rate_; }
  // Output frames waiting in the device's queue.
  size_t Queued() const;
  uint64_t FramesDropped() const { return dropped_; }

 private:
  // Appends `frames` frames to the device's queue.
  void Queue(const int16_t* samples, size_t frames);

  uint32_t device_ = 0;
  uint32_t rate_ = 0;
  std::unique_ptr<Resampler> resampler_;
  std::vector<int16_t> converted_;
  uint64_t dropped_ = 0;
};

}  // namespace host
