// The GF1's set-up: its gain and pan curves, power-on, reset, the active
// voice count and the choice of renderer. Ports: gf1_ports.cpp; the reference
// voice: gf1_voice.cpp; the voice-by-voice mixer: gf1_mixer*.cpp; the
// output buffer: gf1_output.cpp.
#include "platform/gf1/gf1.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "platform/gf1/gf1_mix.h"

namespace platform {

using namespace gf1;

namespace gf1 {

// 12-bit volume = exponent (11-8) and mantissa (7-0); the chip's gain is linear
// within each octave: 2^(e - 16) x (1 + m / 256), in 1.16. Volume 0 is silence.
static std::array<uint32_t, 4096> MakeGainTable() {
  std::array<uint32_t, 4096> t{};
  for (uint32_t v = 1; v < 4096; ++v) t[v] = ((256 + (v & 0xFF)) << (v >> 8)) >> 8;
  return t;
}
const std::array<uint32_t, 4096> kGain = MakeGainTable();

// Pan attenuation in volume steps (256 per octave): constant power, the gain
// of a side being sqrt(i / 15); position 0 shuts the right side off.
static std::array<uint32_t, 16> MakePanTable() {
  std::array<uint32_t, 16> t{};
  t[0] = 4095;
  for (uint32_t i = 1; i < 16; ++i)
    t[i] = static_cast<uint32_t>(std::lround(-128.0 * std::log2(static_cast<double>(i) / 15.0)));
  return t;
}
const std::array<uint32_t, 16> kPan = MakePanTable();

}  // namespace gf1

uint32_t Gf1::VolumeGain(uint32_t volume12) { return kGain[volume12 & 0xFFF]; }
uint32_t Gf1::PanAttenuation(uint32_t position) { return kPan[position & 15]; }

Gf1::Gf1(Machine& m, uint16_t base, uint32_t memoryKb)
    : m_(m), base_(base), dram_(kDramSpace + kDramPad), memoryBytes_(std::min(memoryKb, 1024u) << 10) {
  m.MapPorts(base, static_cast<uint16_t>(base + 0x00F), this);
  m.MapPorts(static_cast<uint16_t>(base + 0x100), static_cast<uint16_t>(base + 0x10F), this);
  rateMarks_.push_back({0, activeVoices_});
  nextFrame_ = m.Now() * kChipRate;
  seen_ = m.Now();
  mix_.resize(4 * kWindow);
  UseVectorUnit(true);
}

void Gf1::UseReference(bool on) {
  RunTo(m_.Now());
  reference_ = on;
  std::fill(std::begin(voiceDone_), std::end(voiceDone_), framesFinished_);  // nothing is pending now
}

void Gf1::UseVectorUnit(bool on) {
#if HORIZON_GF1_AVX2
  vector_ = on && gf1::kHaveAvx2;
#else
  (void)on;
  vector_ = false;
#endif
}

void Gf1::DiscardOutput(bool on) {
  if (on == discard_) return;
  // Frames that some voice has begun are finished as they were begun.
  const uint64_t begun = std::max(framesFinished_, *std::max_element(std::begin(voiceDone_), std::end(voiceDone_)));
  if (!reference_ && begun > framesFinished_) {
    for (uint32_t i = 0; i < kVoices; ++i) VoiceRender(i, begun);
    Finish(static_cast<size_t>(begun - framesFinished_));
  }
  discard_ = on;
  if (on) Made(0);  // and the frames not yet taken go
}

void Gf1::ResetChip() {
  for (Voice& v : voices_) v = Voice{};
  SetActiveVoices(kMinVoices);
  dramAddress_ = 0;
}

void Gf1::SetActiveVoices(uint32_t n) {
  n = std::clamp(n, kMinVoices, kVoices);
  if (n == activeVoices_) return;
  activeVoices_ = n;
  period_ = uint64_t{n} * kPitHz;
  if (rateMarks_.back().frame == framesFinished_)
    rateMarks_.back().voices = n;
  else
    rateMarks_.push_back({framesFinished_, n});
}

}  // namespace platform
