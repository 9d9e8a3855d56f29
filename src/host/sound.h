// The sound side of a run: the GF1 card on the virtual PC, and where its
// output goes (the sound device, a WAV file, the recorder's sound track).
// The host only moves samples; the card makes them.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/audio.h"
#include "host/options.h"
#include "host/wav_writer.h"
#include "platform/gf1/gf1.h"
#include "platform/machine.h"

namespace host {

class Sound {
 public:
  // The card at base port `base` (0 = no card) with `memoryKb` of sample memory.
  Sound(platform::Machine& m, uint16_t base, uint32_t memoryKb);
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  bool OpenWav(const std::string& path, std::string& error);
  bool OpenDevice(std::string& error);
  // Moves the card's output up to machine time `now` to every output (at each retrace).
  void Pump(platform::Clock now);
  // Drops the card's output up to machine time `now` (what came before the music).
  void Skip(platform::Clock now);
  // The rest up to the machine's time, then the outputs closed. False with `error`.
  bool Finish(std::string& error);

  platform::Gf1* Card() { return card_.get(); }
  AudioDevice& Device() { return device_; }

  // For the recorder: a function that appends the card's output up to
  // machine time `upTo` (no further than the machine has run), converted to
  // `rate` Hz, 16-bit stereo interleaved; every sample once.
  std::function<void(platform::Clock upTo, std::vector<int16_t>& out)> Feed(uint32_t rate);
  // Another WAV of the card's output, the same sample for sample as --wav's;
  // the function returned runs the card up to `upTo` (no further than the
  // machine has run) and hands it what came.
  std::function<void(platform::Clock upTo)> Copy(std::shared_ptr<WavWriter> to);

 private:
  void Heard();  // an output takes the card's frames from now on

  platform::Machine& m_;
  std::shared_ptr<platform::Gf1> card_;
  WavWriter wav_;
  AudioDevice device_;
  std::vector<std::unique_ptr<Resampler>> feeds_;
  std::vector<std::shared_ptr<WavWriter>> copies_;
  std::vector<int16_t> chunk_;
};

// The card's base port named by an ULTRASND value ("240,1,1,5,5" -> 0x240); 0 when none.
uint16_t UltrasndPort(const std::string& value);

// Puts the card on the machine at the ULTRASND port (none with --no-gus),
// opens --wav and, unless headless, the sound device (a missing device leaves
// the run silent, with a message), and chains the retrace hook that feeds
// them. Call once, after the machine's other hooks are set. Null with `error`
// when an output the options ask for cannot be written.
std::unique_ptr<Sound> AttachSound(platform::Machine& m, const Options& o, std::string& error);

}  // namespace host
