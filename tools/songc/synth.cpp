/*
 * Turns a recipe into a tuned sample: oscillator voices and noise are summed into one buffer of
 * doubles, which passes through the filters in list order, then envelope and drive, and is scaled
 * by its peak into integers. Loops and one-shots part ways at most steps: a loop uses whole cycle
 * counts and skips the sweeps, decays and end fade, while a one-shot follows time in seconds.
 * Random state and filter memory are local to a call, so renders do not influence each other. The
 * tuning comes last and needs the root's rounded cycle count from the start.
 */
#include "songc/synth.h"

#include <algorithm>
#include <cmath>

namespace songc {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kC4 = 261.6255653005986;  // Hz
constexpr double kC4Rate = 8363;           // Hz at which an XM sample plays C-4 unchanged

// Advances the state in place. Zero maps to zero, so the state must start non-zero.
uint32_t XorShift(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}
double Random(uint32_t& s) { return XorShift(s) / 4294967296.0; }  // 0..1

// Correction of a unit step at phase t (cycles) for a phase step of dt.
double PolyBlep(double t, double dt) {
  if (dt <= 0) return 0;
  // Just after the step: at t = 0 this gives -1, which pulls a jump from -1 to 1 back to its
  // midpoint 0, and it fades out by t = dt.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

double Wave(const std::string& w, double t, double dt, double width) {
  if (w == "sine") return std::sin(2 * kPi * t);
  if (w == "triangle") return 4 * std::fabs(t - 0.5) - 1;
  if (w == "saw") return 2 * t - 1 - PolyBlep(t, dt);
  // square and pulse
  double v = t < width ? 1 : -1;
  v += PolyBlep(t, dt);
  // The falling edge lies at t = width; the shift moves it to phase 0, and the added 1 keeps the
  // argument of fmod from going negative for widths up to 1.
  v -= PolyBlep(std::fmod(t + 1 - width, 1.0), dt);
  return v;
}

// Topology-preserving state-variable filter.
struct Svf {
  double ic1 = 0, ic2 = 0;
  double run(double v0, Filter::Kind kind, double cutoff, double q, double rate) {
    // tan runs off to infinity at half the sample rate, so the cutoff is held just below it.
    const double g = std::tan(kPi * std::min(cutoff, rate * 0.49) / rate);
    const double k = 1 / q;
    const double a1 = 1 / (1 + g * (g + k)), a2 = g * a1, a3 = g * a2;
    const double v3 = v0 - ic2;
    const double v1 = a1 * ic1 + a2 * v3;
    const double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    switch (kind) {
      case Filter::kLowpass: return v2;
      case Filter::kHighpass: return v0 - k * v1 - v2;
      case Filter::kBandpass: return v1;
    }
    return v2;
  }
};

struct Voice {
  const Oscillator* osc;
  double freq;     // Hz
  uint64_t cycles; // loops: whole cycles per loop
  double phase;    // cycles
  double level;
};

}  // namespace

double NoteFrequency(int note) { return 440.0 * std::pow(2.0, (note - 58) / 12.0); }

bool Render(const Recipe& r, xm::Sample& out, std::string& error) {
  // A negative length wraps to a huge size here and is refused by the upper limit.
  const auto n = static_cast<size_t>(std::llround(r.length * r.rate));
  if (n < 16 || n > 900000) {
    error = "sample length out of range";
    return false;
  }
  const double nd = static_cast<double>(n);
  const double rootFreq = NoteFrequency(r.root);
  uint32_t seed = 0x9E3779B9u;

  // Oscillator voices. In a loop every frequency is a whole number of cycles
  // per loop, so that the loop joins without a seam.
  std::vector<Voice> voices;
  uint64_t rootCycles = 0;
  if (r.loop) rootCycles = std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(rootFreq * nd / r.rate)));
  for (const Oscillator& o : r.oscillators) {
    for (int v = 0; v < o.voices; ++v) {
      // Three voices with a spread of 10 lie at -10, 0 and +10 cents around the detune.
      const double cents = o.detune + (o.voices > 1 ? o.spread * (2.0 * v / (o.voices - 1) - 1) : 0);
      double f = (o.freq > 0 ? o.freq : rootFreq * o.ratio) * std::pow(2.0, o.octave + cents / 1200);
      uint64_t cycles = 0;
      if (r.loop) {
        // 261.63 Hz in a loop of 0.5 s is 130.8 cycles, rounded to 131, so the voice sounds at 262
        // Hz. The minimum of 1 keeps a very low voice from standing still.
        cycles = std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(f * nd / r.rate)));
        f = static_cast<double>(cycles) * r.rate / nd;
      }
      // Unison copies get random phases so that they do not start in step; dividing by the root of
      // their number keeps the power about equal. All draw from one seed in order, so a new unison
      // oscillator shifts the phases of those after it.
      voices.push_back({&o, f, cycles, o.voices > 1 ? Random(seed) : 0.0, o.level / std::sqrt(o.voices)});
    }
  }
  uint64_t vibCycles = 0;
  double vibAmount = 0;  // cycles of phase swing per cycle of the root
  if (r.vibratoDepth > 0 && r.vibratoRate > 0) {
    vibAmount = std::pow(2.0, r.vibratoDepth / 1200) - 1;
    if (r.loop) vibCycles = std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(r.vibratoRate * nd / r.rate)));
  }

  std::vector<double> x(n, 0.0);
  for (Voice& v : voices) {
    double phase = v.phase;
    for (size_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / r.rate;
      double p, dt;
      if (r.loop) {
        double vib = 0, dvib = 0;
        if (vibCycles) {
          // Phase modulation whose swing in frequency is the depth.
          const double amp = vibAmount * static_cast<double>(v.cycles) / (2 * kPi * static_cast<double>(vibCycles));
          const double a = 2 * kPi * static_cast<double>((vibCycles * i) % n) / nd;
          vib = amp * std::sin(a);
          dvib = amp * 2 * kPi * static_cast<double>(vibCycles) / nd * std::cos(a);
        }
        // The integer remainder keeps the phase exact however long the loop is, and brings it back
        // to its start at i = n.
        p = static_cast<double>((v.cycles * i) % n) / nd + v.phase + vib;
        p -= std::floor(p);
        dt = static_cast<double>(v.cycles) / nd + dvib;
      } else {
        double f = v.freq;
        if (r.pitchFrom != 0) f *= std::pow(2.0, r.pitchFrom * std::exp(-t / r.pitchTime) / 12);
        if (vibAmount > 0) f *= 1 + vibAmount * std::sin(2 * kPi * r.vibratoRate * t);
        dt = f / r.rate;
        p = phase;
        // The frequency changes from point to point, so the phase has to be summed; multiplying it
        // by the time would give wrong pitches during a sweep.
        phase += dt;
        phase -= std::floor(phase);
      }
      double s = Wave(v.osc->wave, p, dt, v.osc->width) * v.level;
      if (!r.loop && v.osc->decay > 0) s *= std::exp(-t / v.osc->decay);
      x[i] += s;
    }
  }
  for (const Noise& nz : r.noises) {
    // The added 1 gives seed 0 a non-zero state.
    uint32_t s = nz.seed * 2654435761u + 1;
    Svf hp, lp;
    for (size_t i = 0; i < n; ++i) {
      double v = Random(s) * 2 - 1;
      if (nz.highpass > 0) v = hp.run(v, Filter::kHighpass, nz.highpass, 0.707, r.rate);
      if (nz.lowpass > 0) v = lp.run(v, Filter::kLowpass, nz.lowpass, 0.707, r.rate);
      v *= nz.level;
      if (!r.loop && nz.decay > 0) v *= std::exp(-static_cast<double>(i) / r.rate / nz.decay);
      x[i] += v;
    }
  }

  // Filters; a loop runs through them three times and keeps the last round,
  // which has settled into the loop.
  for (const Filter& f : r.filters) {
    Svf svf;
    const int rounds = r.loop ? 3 : 1;
    std::vector<double> y(n);
    // The filter state carries over from round to round while y is overwritten.
    for (int round = 0; round < rounds; ++round)
      for (size_t i = 0; i < n; ++i) {
        double cutoff = f.cutoff;
        // The cutoff moves evenly in octaves: from 1000 to 4000 Hz it passes 2000 Hz at half the
        // time, then stays at the target.
        if (!r.loop && f.to > 0) cutoff *= std::pow(f.to / f.cutoff, std::min(1.0, static_cast<double>(i) / r.rate / f.time));
        y[i] = svf.run(x[i], f.kind, cutoff, f.q, r.rate);
      }
    x.swap(y);
  }

  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / r.rate;
    if (!r.loop) {
      if (r.attack > 0 && t < r.attack) x[i] *= t / r.attack;
      if (r.decay > 0) x[i] *= std::exp(-t / r.decay);
    }
    // Dividing by tanh(drive) keeps an input of 1 at 1. As this follows the envelope, a fading
    // tail is saturated less and less.
    if (r.drive > 0) x[i] = std::tanh(r.drive * x[i]) / std::tanh(r.drive);
  }
  if (!r.loop) {
    const size_t fade = std::min<size_t>(64, n);  // no step at the end
    for (size_t i = 0; i < fade; ++i) x[n - 1 - i] *= static_cast<double>(i) / static_cast<double>(fade);
  }

  double peak = 0;
  for (double v : x) peak = std::max(peak, std::fabs(v));
  if (peak <= 0) {
    error = "the recipe renders silence";
    return false;
  }
  const double full = r.bits == 8 ? 127 : 32767;
  // Only the balance between the levels matters, since the peak is scaled to the gain. The clamp
  // below acts when the gain is above 1.
  const double scale = r.gain * full / peak;
  out = xm::Sample{};
  out.type = r.bits == 8 ? 0 : xm::Sample::k16Bit;
  out.data.resize(n);
  for (size_t i = 0; i < n; ++i) out.data[i] = static_cast<int16_t>(std::lrint(std::clamp(x[i] * scale, -full, full)));
  if (r.loop) {
    out.type |= xm::Sample::kLoopForward;
    out.loopStart = 0;
    out.loopLength = static_cast<uint32_t>(n);
  }

  // Tuning: the render played at `rate` sounds at f0; XM plays C-4 at 8363 Hz
  // times 2^((relative note + fine tune / 128) / 12).
  const double f0 = r.loop ? static_cast<double>(rootCycles) * r.rate / nd : rootFreq;
  // At 22050 Hz with root 49, a one-shot gives 16.78 semitones: relative note 17 and fine tune
  // -28. A loop uses its rounded root, so the rounding to whole cycles does not put it out of
  // tune.
  const double semis = 12 * std::log2(r.rate * kC4 / (f0 * kC4Rate));
  const long rel = std::lround(semis);
  const long fine = std::lround((semis - static_cast<double>(rel)) * 128);
  // By now the output is already overwritten, so a caller must not use it after a failure.
  if (rel < -96 || rel > 95) {
    error = "the sample's rate and root are too far apart for XM's relative note";
    return false;
  }
  out.relativeNote = static_cast<int8_t>(rel);
  out.finetune = static_cast<int8_t>(std::clamp<long>(fine, -128, 127));
  return true;
}

}  // namespace songc
