// The song's instruments are recipes, rendered here into samples: band-limited
// oscillators, noise, state-variable filters, pitch and amplitude shapes.
// Everything is computed in double precision in a fixed order from fixed
// seeds, so a recipe renders to the same points on every run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "xm/xm_module.h"

namespace songc {

struct Oscillator {
  std::string wave = "sine";  // sine, triangle, saw, square, pulse
  double level = 1;
  double ratio = 1;           // of the root frequency
  double freq = 0;            // Hz; when set, used instead of the root and ratio
  double octave = 0;
  double detune = 0;          // cents
  int voices = 1;             // unison copies spread over `spread` cents
  double spread = 0;
  double width = 0.5;         // pulse width
  double decay = 0;           // seconds of an exponential fall, 0 = none (one-shots)
};

struct Noise {
  double level = 1;
  double decay = 0;           // seconds, 0 = none
  double highpass = 0, lowpass = 0;  // Hz, 0 = off
  uint32_t seed = 1;
};

struct Filter {
  enum Kind { kLowpass, kHighpass, kBandpass } kind = kLowpass;
  double cutoff = 1000;       // Hz
  double q = 0.707;
  double to = 0;              // Hz the cutoff moves to (one-shots), 0 = fixed
  double time = 0.2;          // seconds of the move
};

struct Recipe {
  double rate = 22050;        // Hz of the rendered sample
  int root = 49;              // XM note whose pitch the render has (49 = C-4)
  double length = 0.5;        // seconds; for loops the loop's length
  bool loop = false;          // the whole render is one seamless loop
  int bits = 16;
  std::vector<Oscillator> oscillators;
  std::vector<Noise> noises;
  std::vector<Filter> filters;
  double pitchFrom = 0;       // semitones above the pitch at the start (one-shots)
  double pitchTime = 0.05;    // seconds: time constant of the fall
  double attack = 0.001;      // seconds (one-shots)
  double decay = 0;           // seconds of an exponential fall, 0 = none (one-shots)
  double vibratoRate = 0;     // Hz (loops: rounded to whole cycles per loop)
  double vibratoDepth = 0;    // cents
  double drive = 0;           // tanh saturation amount, 0 = none
  double gain = 0.9;          // peak level after rendering, of full scale
};

// Renders a recipe into a sample with its loop, relative note and fine tune set
// so that the recipe's root note plays at its pitch.
bool Render(const Recipe& r, xm::Sample& out, std::string& error);

// Frequency of an XM note (1 = C-0) in Hz, A-4 = 440.
double NoteFrequency(int note);

}  // namespace songc
