// Gravis UltraSound: the GF1 synthesiser with its sample memory (DRAM).
//
//   port    index  dir  bits   meaning
//   B+000h         w    0      mix control: line input off
//                       1      line output off (the card is silent)
//                       2      microphone in on
//                       3      latches enabled
//                       6      B+00Bh selects the IRQ (1) or DMA (0) latch
//   B+006h         r    2,3    IRQ status: timer 1, timer 2 expired
//                       5,6    a voice's wave, volume ramp IRQ pending
//   B+008h         r    7,6,5  timer status (AdLib style): any, timer 1, timer 2
//   B+008h         w           timer register select (04h: timer control)
//   B+009h         w    7      timer control: clear the status
//                       6,5    mask timer 1, timer 2
//                       1,0    start timer 2, timer 1
//   B+00Bh         w           IRQ / DMA latch (kept, no line is driven)
//   B+102h         rw   4-0    voice select (the page of registers 00h-0Eh)
//   B+103h         rw          register select (reads of a register: its number + 80h)
//   B+104h         rw          data low byte, or the whole 16-bit data word
//   B+105h         rw          data high byte (8-bit registers live here)
//   B+107h         rw          DRAM byte at the address of 43h/44h
//
//   voice registers (write n, read n + 80h), for the selected voice:
//   00h   8   voice control: 0 stopped, 1 stop, 2 16-bit data, 3 loop,
//             4 bidirectional, 5 wave IRQ, 6 decreasing, 7 IRQ pending
//   01h  16   frequency control: 6.9 in bits 15-1, added to the position each update
//   02h  16   start (loop start) high: bits 12-0 = A19-A7
//   03h  16   start low: bits 15-9 = A6-A0, 8-5 fraction
//   04h  16   end high, 05h end low (as start)
//   06h   8   volume ramp rate: 5-0 increment, 7-6 every 1, 8, 64, 512 updates
//   07h   8   volume ramp start: bits 11-4 of the 12-bit volume
//   08h   8   volume ramp end
//   09h  16   current volume: 15-12 exponent, 11-4 mantissa
//   0Ah  16   current address high, 0Bh low (9 fraction bits, 8-0)
//   0Ch   8   pan position 0 (left) .. 15 (right)
//   0Dh   8   volume ramp control: 0 stopped, 1 stop, 2 rollover, 3 loop,
//             4 bidirectional, 5 IRQ, 6 decreasing, 7 IRQ pending
//   0Eh   8   active voices: bits 5-0 = N - 1 (fewer than 14 count as 14)
//   global registers:
//   41h   8   DRAM DMA control (kept; no DMA)
//   42h  16   DMA start address (kept)
//   43h  16   DRAM I/O address, bits 15-0
//   44h   8   DRAM I/O address, bits 19-16 in 3-0
//   45h   8   timer control: 2 timer 1 IRQ, 3 timer 2 IRQ
//   46h   8   timer 1 count (80 us units, counts up to 256)
//   47h   8   timer 2 count (320 us units)
//   48h, 49h, 4Bh  sampling frequency, sampling control, joystick trim (kept)
//   4Ch   8   reset: 0 run (0 = held in reset), 1 DAC on, 2 master IRQ on
//   8Fh   8   IRQ source (read): 4-0 voice, 6 ramp IRQ (0 = pending), 7 wave IRQ (0 = pending)
//
// The chip updates its N active voices one after the other, 32 clocks of its
// 19.7568 MHz crystal each, so one output frame lasts N x 1.6197 us: the
// output rate is 617400 / N Hz (44100 at 14 voices). The card's output is
// the frames it would make rendering frame by frame up to the machine time of
// every port access, and up to "now" when a host asks, into a buffer of 16-bit
// stereo frames that hosts drain. The reference renderer does just that; the
// voice-by-voice one brings a voice up to date only when an access reads or
// changes it, and finishes frames when a host takes them or an access
// concerns the whole card (the voice count, reset, mix control); a write to
// the sample memory brings up to date the voices that can be heard.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/machine.h"
#include "platform/host/zeroed_memory.h"

namespace platform {

class Gf1 final : public PortDevice {
 public:
  static constexpr uint32_t kChipRate = 617400;     // crystal / 32: output frames per second at 1 voice
  static constexpr uint32_t kMinVoices = 14;
  static constexpr uint32_t kVoices = 32;

  // base: the card's base port (e.g. 0x240); memoryKb: 256, 512 or 1024.
  Gf1(Machine& m, uint16_t base, uint32_t memoryKb = 1024);

  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t port, uint8_t value) override;
  uint16_t In16(uint16_t port) override;
  void Out16(uint16_t port, uint16_t value) override;
  // The card drives no interrupt line and has no timed events of its own.
  bool WritesMoveEvents() const override { return false; }

  // Renders every output frame due by machine time `now`.
  void RunTo(Clock now) {
    seen_ = std::max(seen_, now);
    if (nextFrame_ <= now * kChipRate) RenderTo(now);  // most port accesses fall inside a frame
  }
  // The frame-by-frame reference renderer instead of the voice-by-voice one
  // (the two agree bit for bit; the HORIZON_REFERENCE build starts with it).
  void UseReference(bool on);
  // The voice-by-voice renderer uses the host's vector unit where it has one
  // (on by default; the same output either way).
  void UseVectorUnit(bool on);
  // For a host that takes none of the output (a headless run without a WAV
  // file): the voices still move, ramp and raise their IRQs, and every port
  // reads as it would, but no frame is mixed or kept, and Take finds none.
  // Frames that some voice had begun before the switch follow the old setting.
  void DiscardOutput(bool on);

  // Takes rendered frames, oldest first, all at one output rate: appends at most
  // maxFrames frames (left, right interleaved) to out and returns how many. It
  // stops before a change of the active voice count, so that one call never
  // mixes two rates; `voices` gets the count the frames were made with.
  size_t Take(std::vector<int16_t>& out, size_t maxFrames, uint32_t* voices = nullptr);
  size_t Buffered() const {
    return static_cast<size_t>(std::min<uint64_t>(FramesMade() - framesTaken_, bufferLimit_));
  }
  // Frames due by the last port access or RunTo (some may not be mixed yet).
  uint64_t FramesMade() const { return DueBy(seen_); }

  uint32_t ActiveVoices() const { return activeVoices_; }
  static double RateHz(uint32_t voices) { return double(kChipRate) / voices; }
  // The whole 1 MB address space; bytes above the fitted memory read 0.
  uint8_t Peek(uint32_t address) const { return dram_[address & 0xFFFFF]; }
  // Host side: bytes into the card's memory as writes to its data port would
  // put them (20-bit addresses, only the fitted memory takes them), in no
  // machine time. For a host that hands the card samples it already holds.
  void LoadMemory(uint32_t address, const uint8_t* bytes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t a = (address + i) & 0xFFFFF;
      if (a < memoryBytes_) dram_[a] = bytes[i];
    }
  }

  // Gain of a 12-bit logarithmic volume, 1.16 fixed point (0 is silence).
  static uint32_t VolumeGain(uint32_t volume12);
  // Attenuation of pan position 0..15 on the right side, in 12-bit volume steps.
  static uint32_t PanAttenuation(uint32_t position);

 private:
  struct Voice {
    uint8_t control = 0x03;      // stopped
    uint16_t frequency = 0;      // 6.9 in bits 15-1
    uint32_t start = 0;          // 20.9 addresses (fraction bits 4-0 always 0)
    uint32_t end = 0;
    uint32_t position = 0;       // 20.9
    uint8_t rampRate = 0;
    uint8_t rampStart = 0;
    uint8_t rampEnd = 0;
    uint16_t volume = 0;         // 12-bit logarithmic
    uint8_t rampControl = 0x03;  // stopped
    uint8_t pan = 7;
    uint32_t rampTick = 0;       // updates since the last ramp step
  };

  // The ports' accesses after the commonest ones (off: the port less the base).
  [[gnu::noinline]] uint8_t InOther(uint16_t off, Clock now);
  [[gnu::noinline]] void OutOther(uint16_t off, uint8_t value, Clock now);
  void WriteRegister(uint8_t index, uint16_t value);
  uint16_t ReadRegister(uint8_t index);
  static bool IsWide(uint8_t index);
  uint64_t DueBy(Clock now) const;  // the frame count once every frame due by `now` is made
  void RenderTo(Clock now);
  // The voice-by-voice renderer's catch-up of one voice.
  void VoiceTo(uint32_t voice, Clock now) {
    // Most accesses find the voice's next frame not yet due.
    if (nextFrame_ + (voiceDone_[voice] - framesFinished_) * period_ <= now * kChipRate) VoiceCatchUp(voice, now);
  }
  void VoiceCatchUp(uint32_t voice, Clock now);
  void VoiceRender(uint32_t voice, uint64_t end);
  void Finish(size_t frames);
  void CatchUpForRegister(bool write, Clock now);
  void CatchUpForMemory(Clock now);
  bool ReadMoves(uint32_t voice, uint8_t r, Clock now) const;
  bool WriteKeeps(uint8_t index, uint16_t value) const;
  static uint64_t PlainSteps(const Voice& v);
  void ResetChip();
  void SetActiveVoices(uint32_t n);
  void RenderFrame();
  void MixVoice(Voice& v, size_t from, size_t frames);
  void StepVoice(Voice& v);
  void StepRamp(Voice& v);
  int32_t SampleAt(const Voice& v) const;
  void Push(int16_t left, int16_t right);
  void Made(size_t frames);
  void TimerStatus(Clock now);

  Machine& m_;
  uint16_t base_;
  ZeroedMemory dram_;            // the whole 1 MB space (and a pad of zeros); only the fitted part takes writes
  uint32_t memoryBytes_;
  Voice voices_[kVoices];
  uint32_t activeVoices_ = kMinVoices;

  uint8_t mixControl_ = 0x03;    // line in and out off at power-on
  uint8_t voiceSelect_ = 0;
  uint8_t registerSelect_ = 0;
  uint32_t dramAddress_ = 0;     // 20 bits
  uint8_t reset_ = 0;            // held in reset at power-on
  uint8_t latch_[2] = {};        // DMA and IRQ latches at B+00Bh
  uint8_t global_[0x50] = {};    // the global registers that only keep their value

  // Timers (AdLib style at B+008h/B+009h and registers 45h-47h).
  uint8_t timerSelect_ = 0;
  uint8_t timerControl_ = 0;     // last B+009h value
  uint8_t timerStatus_ = 0;      // bits 6, 5: timer 1, 2 expired
  Clock timerStart_[2] = {};

#ifdef HORIZON_REFERENCE
  bool reference_ = true;
#else
  bool reference_ = false;
#endif
  bool vector_ = false;
  bool discard_ = false;
  // Frames from framesFinished_ on that some voices have rendered and others
  // not yet: voice i is done up to frame voiceDone_[i] (at most kWindow ahead).
  static constexpr size_t kWindow = 4096;
  std::vector<int32_t> mix_;     // the pending frames' sums, 1.16 x sample, in four rows (see MixRows)
  size_t mixValid_ = 0;          // pending frames that mix_ holds (the rest are zero)
  uint64_t voiceDone_[kVoices] = {};

  // Output clock, in units of 1/kChipRate PIT counts: the first frame not
  // finished is due at nextFrame_.
  uint64_t nextFrame_ = 0;
  Clock seen_ = 0;               // the latest machine time of a port access or RunTo
  uint64_t period_ = uint64_t{kMinVoices} * kPitHz;  // of a frame, in the same units
  std::vector<int16_t> out_;     // frames not yet taken, from outStart_ (samples) on
  size_t outStart_ = 0;
  uint64_t framesFinished_ = 0;  // in out_ or taken
  uint64_t framesTaken_ = 0;
  static constexpr size_t bufferLimit_ = 1u << 22;  // frames kept for a host that does not drain
  struct RateMark { uint64_t frame; uint32_t voices; };
  std::vector<RateMark> rateMarks_;  // where the voice count changed, first one at frame 0
};

}  // namespace platform
