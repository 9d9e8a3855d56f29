/*
 * Turns a module in memory into the bytes of an MXM file and a report of what the player will not
 * play as written. WriteMxm checks the limits, has LayOut place the samples in card memory, then
 * appends header, instruments, patterns and the delta-coded sample block in that order, patching
 * each part's offset into the header tables once it is known. MapEffect and MapVolumeColumn decide
 * what becomes of a cell; they run once per stored cell to write and count it, and again in song
 * order to find where each reported effect first occurs. The layout code is shared with
 * LayOutSamples, so a size check and the written file agree. FormatReport makes the text from the
 * finished report.
 */
#include "xm/mxm_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>

namespace xm {
namespace {

// MXM instrument record
constexpr size_t kInsSampleCount = 0x000, kInsMap = 0x004, kInsFadeout = 0x064, kInsVibrato = 0x066;
// Each envelope is four info bytes followed by its points: the volume points begin at 06Eh, and 12
// points of 4 bytes end at 09Eh, where the panning envelope begins.
constexpr size_t kInsVolume = 0x06A, kInsPanning = 0x09E, kInsSamples = 0x100, kSampleHeader = 16;

// Little-endian writer over the caller's vector. The put functions overwrite bytes that grow or
// push has already added and do no bounds check. Positions are offsets, not pointers, so they stay
// valid when the vector reallocates.
class Out {
 public:
  explicit Out(std::vector<uint8_t>& b) : b_(b) {}
  void put8(size_t at, uint32_t v) { b_[at] = static_cast<uint8_t>(v); }
  void put16(size_t at, uint32_t v) {
    put8(at, v);
    put8(at + 1, v >> 8);
  }
  void put24(size_t at, uint32_t v) {
    put16(at, v);
    put8(at + 2, v >> 16);
  }
  void put32(size_t at, uint32_t v) {
    put16(at, v);
    put16(at + 2, v >> 16);
  }
  // Rounds the end up to a multiple of `align`, appends `n` zero bytes there and returns their
  // offset: at size 5 with align 4 the new part starts at 8. Because of the zero fill, fields that
  // nobody writes read as 0.
  size_t grow(size_t n, size_t align = 4) {
    const size_t at = (b_.size() + align - 1) / align * align;
    b_.resize(at + n, 0);
    return at;
  }
  // For the pattern cells, whose length is not known in advance. The end may be left unaligned;
  // the next grow corrects that.
  void push(uint8_t v) { b_.push_back(v); }
  size_t size() const { return b_.size(); }

 private:
  std::vector<uint8_t>& b_;
};

std::string Hex2(unsigned v) {
  char s[8];
  std::snprintf(s, sizeof s, "%02X", v & 0xFF);
  return s;
}

// An envelope as the player walks it: per point the ticks to the next point
// and the value. `last` 0 without an envelope (one point, the constant level).
struct PlayerEnvelope {
  // The last point has length 0, as no segment follows it.
  uint16_t length[kMaxEnvelopePoints] = {};
  uint16_t value[kMaxEnvelopePoints] = {};
  uint8_t last = 0, sustain = 0, loopStart = 0, loopEnd = 0;
};

// The player repeats a loop only when it passes its end point one tick into
// that point's segment and holds a sustain point only before its last point;
// no sustain or loop is written as the last point, where both do nothing.
// Values are scaled by full / 64 (rounded), `level` is the value without an
// envelope.
PlayerEnvelope ConvertEnvelope(const Envelope& e, uint16_t level, int full, const std::string& who,
                               std::vector<std::string>& notes) {
  PlayerEnvelope p;
  // Rounds to nearest: with full = 45 a value of 32 gives (1440 + 32) / 64 = 23. Values above 64
  // are cut to 64 first.
  const auto scaled = [full](int v) { return (std::min(v, 64) * full + 32) / 64; };
  if (!e.on()) {
    p.value[0] = static_cast<uint16_t>(scaled(level));
    return p;
  }
  int n = e.count;
  int ticks[kMaxEnvelopePoints + 1];
  int values[kMaxEnvelopePoints + 1];
  for (int i = 0; i < n; ++i) {
    ticks[i] = e.points[i].tick;
    values[i] = scaled(e.points[i].value);
  }
  bool fixedTicks = false;
  // Each tick is compared with the already corrected one before it, so a run of equal ticks fans
  // out: 0, 10, 10, 10 becomes 0, 10, 11, 12. Afterwards every segment is at least one tick long,
  // which the loop adjustment below relies on.
  for (int i = 1; i < n; ++i)
    if (ticks[i] <= ticks[i - 1]) {
      ticks[i] = ticks[i - 1] + 1;
      fixedTicks = true;
    }
  if (fixedTicks) notes.push_back(who + ": envelope ticks that do not increase were spread one tick apart");
  int last = n - 1;
  // A sustain index beyond the last point counts as no sustain.
  const bool hasSustain = (e.flags & Envelope::kSustain) && e.sustain <= last;
  int sustain = hasSustain ? e.sustain : -1;
  // Both on the last point means no loop. A one-point loop on the last point is left that way too,
  // since the envelope rests there anyway.
  int loopStart = last, loopEnd = last;
  if ((e.flags & Envelope::kLoop) && e.loopStart <= e.loopEnd && e.loopEnd <= last &&
      !(e.loopStart == e.loopEnd && e.loopEnd == last)) {
    loopStart = e.loopStart;
    loopEnd = e.loopEnd;
    if (loopStart == loopEnd || loopEnd == last) {
      // A one-point loop holds its point; a loop ending on the last point
      // needs a segment after its end. Both take one more point.
      if (n == kMaxEnvelopePoints) {
        notes.push_back(who + ": envelope loop cannot repeat (no room for a 13th point)");
      } else {
        // Runs from the top down so that no point is overwritten before it is copied. The points
        // after the loop end move up one place and two ticks later; the gap takes a copy of the
        // end point. A one-point loop at tick 10 of 0, 10, 20, 30 gives 0, 10, 12, 22, 32 and
        // loops over the flat piece from 10 to 12.
        for (int i = n; i > loopEnd + 1; --i) {
          ticks[i] = ticks[i - 1] + 2;
          values[i] = values[i - 1];
        }
        ticks[loopEnd + 1] = ticks[loopEnd] + 2;
        values[loopEnd + 1] = values[loopEnd];
        // Only the one-point loop moves its end onto the copy. For a loop that ended on the last
        // point the copy is just the segment the player needs after the end.
        if (loopStart == loopEnd) ++loopEnd;
        // Compared with the original loop end, as `loopEnd` may have moved by now: a sustain point
        // behind the insertion follows its point, one at or before it keeps its index.
        if (hasSustain && sustain > e.loopEnd) ++sustain;
        ++n;
        ++last;
      }
    }
    // The jump back happens one tick into the end point's segment.
    if (loopEnd < last && ticks[loopEnd + 1] - ticks[loopEnd] < 2) {
      // A gap of one tick becomes two. All later points move along so that their own segments keep
      // their length: 10, 11, 20 becomes 10, 12, 21.
      for (int i = loopEnd + 1; i < n; ++i) ticks[i] += 1;
    }
  }
  for (int i = 0; i < n; ++i) {
    p.value[i] = static_cast<uint16_t>(values[i]);
    p.length[i] = i < last ? static_cast<uint16_t>(std::min(ticks[i + 1] - ticks[i], 65535)) : 0;
    // The segment is written all the same; this only reports it. With a step of 64, a length of
    // 512 passes (64 * 511 = 32704) and 513 does not (32768).
    if (i < last && std::abs(values[i + 1] - values[i]) * (p.length[i] - 1) > 32767)
      notes.push_back(who + ": an envelope segment is too long for the player's 16-bit interpolation");
  }
  p.last = static_cast<uint8_t>(last);
  p.sustain = static_cast<uint8_t>(hasSustain ? sustain : last);
  p.loopStart = static_cast<uint8_t>(loopStart);
  p.loopEnd = static_cast<uint8_t>(loopEnd);
  return p;
}

// `info` and `points` are offsets within the instrument record. All point slots are written, the
// unused ones as zeros.
void PutEnvelope(Out& o, size_t ins, size_t info, size_t points, const PlayerEnvelope& e) {
  o.put8(ins + info, e.last);
  o.put8(ins + info + 1, e.sustain);
  o.put8(ins + info + 2, e.loopStart);
  o.put8(ins + info + 3, e.loopEnd);
  for (int i = 0; i < kMaxEnvelopePoints; ++i) {
    o.put16(ins + points + 4 * i, e.length[i]);
    o.put16(ins + points + 4 * i + 2, e.value[i]);
  }
}

// Where one sample lies in the card's memory.
struct Placement {
  // Prepare fills these relative to the sample's own first point; LayOut then adds the base
  // address to all three.
  uint32_t start = 0, loopStart = 0, end = 0;  // voice register form
  // 04h: 16-bit points, 08h: loop, 18h: ping-pong loop.
  uint8_t mode = 0;
  uint32_t phys = 0;                             // byte address of the first point
  std::vector<int16_t> points;                   // what goes to the card, guard point included
};

// The points up to the loop end (nothing past it is ever played) and one
// guard point after them for the card's interpolation: the point the voice
// goes on to (loop start, or the turning point), or silence after a sample
// without loop, whose stopped voice keeps sounding the point at its end.
Placement Prepare(const Sample& s) {
  Placement p;
  const bool loop = s.loopKind() != Sample::kLoopNone && s.loopLength > 0;
  // Tested before the loop, since an empty sample may still carry loop fields and has no point to
  // read. It becomes two silent points, so it still has a valid address and a place in the layout.
  if (s.data.empty()) {
    p.points = {0, 0};
    p.end = 1;
  } else if (loop) {
    // Precondition: the loop lies within the data, as the copy below reads up to its end.
    const uint32_t loopEnd = s.loopStart + s.loopLength;
    p.points.assign(s.data.begin(), s.data.begin() + loopEnd);
    // With a loop start of 2 and length 3 the points 0 to 4 are kept; the guard repeats point 2
    // for a forward loop and point 4 for a ping-pong loop.
    p.points.push_back(s.loopKind() == Sample::kLoopPingPong ? s.data[loopEnd - 1] : s.data[s.loopStart]);
    p.loopStart = s.loopStart;
    p.end = loopEnd;
    p.mode = s.loopKind() == Sample::kLoopPingPong ? 0x18 : 0x08;
  } else {
    p.points = s.data;
    p.points.push_back(0);
    // The end is the index of the guard point, one past the last real point.
    p.end = static_cast<uint32_t>(s.data.size());
  }
  if (s.is16()) p.mode |= 0x04;
  return p;
}

struct EffectKey {
  std::string what;
  bool dropped;
};

// The text is also the key under which WriteMxm counts, so it names the kind of effect but not its
// value: parameters 91h and 93h of effect 0Eh give the same text and share one report line.
std::string EffectName(uint8_t effect, uint8_t param) {
  static const char* const kNames[36] = {
      "arpeggio", "portamento up", "portamento down", "tone portamento", "vibrato",
      "tone portamento + volume slide", "vibrato + volume slide", "tremolo", "set panning",
      "sample offset", "volume slide", "position jump", "set volume", "pattern break", "extended",
      "speed or tempo", "global volume", "global volume slide", "I", "J", "key off",
      "envelope position", "M", "N", "O", "panning slide", "Q", "multi retrigger", "S", "tremor",
      "U", "V", "W", "extra-fine portamento", "panbrello", "Z"};
  static const char* const kExtended[16] = {
      "filter", "fine portamento up", "fine portamento down", "glissando control",
      "vibrato control", "set finetune", "pattern loop", "tremolo control", "coarse panning",
      "retrigger", "fine volume up", "fine volume down", "note cut", "note delay",
      "pattern delay", "set active macro"};
  if (effect >= 36) return "effect " + Hex2(effect) + " (unknown)";
  std::string code(1, EffectLetter(effect));
  if (effect == 0x0E) return code + EffectLetter(param >> 4) + "x " + kExtended[param >> 4];
  if (effect == 0x21) return code + EffectLetter(param >> 4) + "x " + kNames[effect];
  const bool nibbles = effect == 0 || effect == 4 || effect == 5 || effect == 6 || effect == 7 ||
                       effect == 0x0A || effect == 0x11 || effect == 0x19 || effect == 0x1B ||
                       effect == 0x1D || effect == 0x22;
  return code + (nibbles ? "xy " : "xx ") + kNames[effect];
}

}  // namespace

// `what` stays empty when the effect is played as it stands or the cell has none. A changed effect
// is still written to the file; a dropped one only reaches the report.
MappedEffect MapEffect(uint8_t effect, uint8_t param) {
  MappedEffect r;
  if (effect == 0 && param == 0) return r;
  // Fills the shared result `r` and returns a copy, so a case can call it and then still change
  // the kind and text in `r`.
  auto played = [&](uint8_t command, uint8_t p) {
    r.kind = MappedEffect::kPlayed;
    r.command = command;
    r.param = p;
    return r;
  };
  const uint8_t x = param >> 4, y = param & 15;
  switch (effect) {
    case 0x00: case 0x03: case 0x05: case 0x08: case 0x09: case 0x0A: case 0x0C:
    case 0x0D: case 0x0F: case 0x10: case 0x11: case 0x15: case 0x1B:
      return played(effect, param);
    case 0x06:
      played(0x06, param);
      r.kind = MappedEffect::kChanged;
      r.what = "6xy vibrato + volume slide (the vibrato is not played)";
      return r;
    case 0x14:
      // Key off at tick 0 can be played; any other parameter goes on to the dropped case, with a
      // text of its own.
      if (param == 0) return played(0x14, 0);
      break;
    case 0x19:  // the player's nibbles run the other way
      // The high nibble wins when both are set: 30h becomes 03h, 03h becomes 30h, and 32h also
      // becomes 03h.
      return played(0x19, static_cast<uint8_t>(x ? x : y << 4));
    case 0x21:
      if (x == 1 || x == 2) return played(0x21, param);
      break;
    case 0x0E:
      switch (x) {
        case 0x8: case 0xA: case 0xB: case 0xE:
          // These extended effects get player commands of their own, 2Ch, 2Eh, 2Fh and 32h, with
          // only the low nibble as parameter.
          return played(static_cast<uint8_t>(0x24 + x), y);
        case 0xD:
          played(0x31, y);
          // A delay of 0 changes nothing, so it is not reported.
          if (y != 0) {
            r.kind = MappedEffect::kChanged;
            r.what = "EDx note delay (the player drops the note)";
          }
          return r;
        default:
          break;
      }
      break;
    default:
      break;
  }
  // Reached by every break above: the effect has no counterpart in the player.
  r.kind = MappedEffect::kDropped;
  r.what = effect == 0x14 ? "Kxx key off at a later tick" : EffectName(effect, param);
  return r;
}

// Returns the byte unchanged when the player takes it, otherwise 0 with the reason in `what`.
// Clearing `what` first lets the caller test it for empty after every call. 50h itself passes; 51h
// to 5Fh do not.
uint8_t MapVolumeColumn(uint8_t v, std::string& what) {
  what.clear();
  if (v == 0) return 0;
  if (v < 0x10) {
    what = "volume column 01-0F (no meaning)";
  } else if (v > 0x50 && v < 0x60) {
    what = "volume column 51-5F (no meaning)";
  } else if (v >= 0xA0 && v < 0xB0) {
    what = "volume column Sx vibrato speed";
  } else if (v >= 0xB0 && v < 0xC0) {
    what = "volume column Vx vibrato";
  } else {
    return v;
  }
  return 0;
}

namespace {

// Card memory: all 8-bit samples from address 0, then the 16-bit ones, each
// inside one bank. Stops at a 16-bit sample longer than a bank.
CardLayout LayOut(const Module& m, std::vector<std::vector<Placement>>* placed) {
  // `placed` may be null when only the sizes are wanted. Otherwise it gets one Placement per
  // sample, indexed by instrument and sample as in the module.
  CardLayout layout;
  if (placed) placed->assign(m.instruments.size(), {});
  bool any16 = false;
  for (size_t i = 0; i < m.instruments.size(); ++i) {
    if (placed) (*placed)[i].resize(m.instruments[i].samples.size());
    for (const auto& smp : m.instruments[i].samples) any16 = any16 || smp.is16();
  }
  uint64_t phys = 0;
  for (int pass = 0; pass < 2; ++pass) {
    const bool want16 = pass == 1;
    for (size_t i = 0; i < m.instruments.size(); ++i) {
      for (size_t s = 0; s < m.instruments[i].samples.size(); ++s) {
        const Sample& smp = m.instruments[i].samples[s];
        if (smp.is16() != want16) continue;
        Placement p = Prepare(smp);
        // The guard point counts too, so a 16-bit sample can have at most 131071 points of its own
        // in a 256 KB bank.
        const uint64_t bytes = p.points.size() * (want16 ? 2 : 1);
        if (want16) {
          if (bytes > kBank) {
            layout.longInstrument = static_cast<int>(i);
            layout.longSample = static_cast<int>(s);
            layout.longPoints = static_cast<uint32_t>(p.points.size());
            // The sizes are unfinished at this point; a caller has to look at longInstrument
            // before using them.
            return layout;
          }
          // Skips to the next bank when the sample would straddle the border: 32 bytes at 3FFF0h
          // would end at 40010h, so they go to 40000h. Ending exactly on the border is allowed.
          if ((phys & (kBank - 1)) + bytes > kBank) phys = (phys | (kBank - 1)) + 1;
        }
        p.phys = static_cast<uint32_t>(phys);
        // For 16-bit samples the two bank bits stay in place and the offset within the bank counts
        // words: byte address 41000h becomes 40800h. That is linear only inside one bank, hence
        // the skip above.
        const uint32_t base = want16 ? (p.phys & 0xC0000) | ((p.phys >> 1) & 0x1FFFF) : p.phys;
        p.start = base;
        p.loopStart += base;
        p.end += base;
        phys += bytes;
        if (placed) (*placed)[i][s] = std::move(p);
        ++layout.samples;
      }
    }
    if (!want16) {
      // The 16-bit part starts on a word; the card takes whole 16-byte blocks.
      phys = any16 ? (phys + 1) & ~uint64_t{1} : (phys + 15) & ~uint64_t{15};
      // Includes the padding: 21 bytes of 8-bit points count as 22 when 16-bit samples follow, and
      // as 32 when none do.
      layout.bytes8 = phys;
    }
  }
  // Measured from the end of the 8-bit part, so gaps skipped at bank borders are included. With
  // bytes8 = 22 and the 16-bit samples ending at 122, the end rounds up to 128 and gives 53 words.
  if (any16) layout.words16 = ((((phys + 15) & ~uint64_t{15})) - layout.bytes8) / 2;
  return layout;
}

}  // namespace

// Used by FitToCard after each reduction; it goes through the same placement as the writer, bank
// gaps and guard points included.
CardLayout LayOutSamples(const Module& m) { return LayOut(m, nullptr); }

// 0 dB gives 64 and 6 dB gives 32. Never below 1, so that a large headroom does not silence the
// song.
int EnvelopeLevel(double headroomDb) {
  return std::max(1, static_cast<int>(std::lround(64 * std::pow(10.0, -headroomDb / 20))));
}

bool WriteMxm(const Module& m, std::vector<uint8_t>& out, ConvertReport& report, std::string& error,
              double headroomDb) {
  report = ConvertReport{};
  out.clear();
  // Written as a negated range so that NaN is refused as well.
  if (!(headroomDb >= 0 && headroomDb <= kMaxHeadroomDb)) {
    error = "a headroom of 0 to " + std::to_string(static_cast<int>(kMaxHeadroomDb)) + " dB";
    return false;
  }
  report.headroomDb = headroomDb;
  report.envelopeLevel = EnvelopeLevel(headroomDb);
  // The channel number has to fit the low five bits of a packed cell's first byte.
  if (m.channels < 1 || m.channels > kMaxChannels) {
    error = std::to_string(m.channels) + " channels: the player takes 1 to 32";
    return false;
  }
  // The offset table from 150h has room for exactly 128 entries before the pattern table starts at
  // 350h.
  if (m.instruments.size() > static_cast<size_t>(kMaxInstruments)) {
    error = std::to_string(m.instruments.size()) + " instruments: the player takes at most 128";
    return false;
  }
  if (m.patterns.size() > static_cast<size_t>(kMaxPatterns) || m.songLength < 1 || m.songLength > 256) {
    error = "song length or pattern count beyond 256";
    return false;
  }

  std::vector<std::vector<Placement>> placed;
  const CardLayout layout = LayOut(m, &placed);
  // Must come before the size check, because the layout stops early in this case and its totals
  // are incomplete.
  if (layout.longInstrument >= 0) {
    error = "instrument " + std::to_string(layout.longInstrument + 1) + " sample " +
            std::to_string(layout.longSample) + ": a 16-bit sample of " + std::to_string(layout.longPoints) +
            " points does not fit one 256 KB bank of the card";
    return false;
  }
  if (layout.Bytes() > kCardMemory) {
    error = "the samples need " + std::to_string(layout.Bytes()) + " bytes, more than the card's 1 MB of memory";
    return false;
  }
  report.bytes8 = static_cast<uint32_t>(layout.bytes8);
  report.words16 = static_cast<uint32_t>(layout.words16);
  report.samples = layout.samples;

  Out o(out);
  // The header comes first, at offset 0, so its fields can be filled in as the later parts are
  // placed.
  o.grow(kMxmHeaderSize);
  out[0] = 'M', out[1] = 'X', out[2] = 'M', out[3] = 0;
  o.put32(0x004, m.songLength);
  o.put32(0x008, m.restart < m.songLength ? m.restart : 0);
  o.put32(0x00C, m.channels);
  o.put32(0x014, static_cast<uint32_t>(m.instruments.size()));
  uint16_t speed = m.speed, tempo = m.tempo;
  if (speed < 1 || speed > 255) {
    report.notes.push_back("initial speed " + std::to_string(speed) + " replaced by 6");
    speed = 6;
  }
  if (tempo < 32 || tempo > 255) {
    report.notes.push_back("initial tempo " + std::to_string(tempo) + " replaced by 125");
    tempo = 125;
  }
  o.put8(0x018, speed);
  o.put8(0x019, tempo);
  const bool linear = m.flags & Module::kLinear;
  o.put8(0x01A, (linear ? 1 : 0) | 4);
  o.put32(0x028, static_cast<uint32_t>(linear ? kLinearLowest : kPeriodLowest));
  o.put32(0x02C, static_cast<uint32_t>(linear ? kLinearHighest : kPeriodHighest));
  for (int c = 0; c < 32; ++c) o.put8(0x030 + c, 128);
  // Entries beyond the song length are written as 0.
  for (int k = 0; k < 256; ++k) o.put8(0x050 + k, k < m.songLength ? m.orders[k] : 0);

  // Instruments.
  for (size_t i = 0; i < m.instruments.size(); ++i) {
    const Instrument& ins = m.instruments[i];
    const size_t at = o.grow(kInsSamples + kSampleHeader * ins.samples.size());
    // The table holds the record's offset from the start of the file.
    o.put32(0x150 + 4 * i, static_cast<uint32_t>(at));
    o.put32(at + kInsSampleCount, static_cast<uint32_t>(ins.samples.size()));
    for (int k = 0; k < 96; ++k) o.put8(at + kInsMap + k, ins.sampleMap[k]);
    o.put16(at + kInsFadeout, ins.fadeout);
    o.put8(at + kInsVibrato, ins.vibratoType);
    o.put8(at + kInsVibrato + 1, ins.vibratoSweep);
    o.put8(at + kInsVibrato + 2, ins.vibratoDepth);
    o.put8(at + kInsVibrato + 3, ins.vibratoRate);
    const std::string who = "instrument " + std::to_string(i + 1);
    // Reported only where it would have been heard: depth and rate both set, and a sample to play.
    if (ins.vibratoDepth && ins.vibratoRate && !ins.samples.empty())
      report.notes.push_back(who + ": auto-vibrato is not played");
    // An instrument without a volume envelope gets the scaled constant level, so the headroom
    // applies to every instrument. Panning keeps its full 64 steps and rests at 32.
    PutEnvelope(o, at, kInsVolume, 0x06E,
                ConvertEnvelope(ins.volume, 64, report.envelopeLevel, who + " volume", report.notes));
    PutEnvelope(o, at, kInsPanning, 0x0A2, ConvertEnvelope(ins.panning, 32, 64, who + " panning", report.notes));
    for (size_t s = 0; s < ins.samples.size(); ++s) {
      const Sample& smp = ins.samples[s];
      const Placement& p = placed[i][s];
      const size_t h = at + kInsSamples + kSampleHeader * s;
      o.put24(h + 0x0, p.start);
      o.put24(h + 0x3, p.loopStart);
      o.put24(h + 0x6, p.end);
      o.put8(h + 0x9, p.mode);
      o.put8(h + 0xA, std::min<uint8_t>(smp.volume, 64));
      o.put8(h + 0xB, smp.panning);
      // Signed 1/256 semitones: relative note -12 with finetune 64 is -3072 + 128 = -2944, stored
      // as F480h.
      o.put16(h + 0xC, static_cast<uint16_t>(smp.relativeNote * 256 + smp.finetune * 2));
    }
  }

  // Patterns, and one empty 64-row pattern for order entries past the last.
  std::map<std::string, ReportLine> lines;
  // Counts every stored cell, played or not; the text, kind and pattern come from the first one in
  // pattern order.
  auto note = [&](const std::string& what, bool dropped, int pattern) {
    ReportLine& l = lines[what];
    if (l.count++ == 0) {
      l.what = what;
      l.dropped = dropped;
      l.pattern = pattern;
    }
  };
  for (size_t p = 0; p < m.patterns.size(); ++p) {
    const Pattern& pat = m.patterns[p];
    const size_t at = o.grow(4);
    o.put32(0x350 + 4 * p, static_cast<uint32_t>(at));
    o.put32(at, pat.rows);
    for (int r = 0; r < pat.rows; ++r) {
      for (int c = 0; c < m.channels; ++c) {
        const Cell& cell = pat.cells[static_cast<size_t>(r) * m.channels + c];
        std::string volWhat;
        const uint8_t vol = MapVolumeColumn(cell.volume, volWhat);
        if (!volWhat.empty()) note(volWhat, true, static_cast<int>(p));
        const MappedEffect fx = MapEffect(cell.effect, cell.param);
        if (!fx.what.empty()) note(fx.what, fx.kind == MappedEffect::kDropped, static_cast<int>(p));
        const bool hasNote = cell.note || cell.instrument;
        const bool hasFx = fx.kind == MappedEffect::kPlayed || fx.kind == MappedEffect::kChanged;
        // An empty cell takes no bytes. It also must not be written: on channel 0 its first byte
        // would be 0, which ends the row.
        if (!hasNote && !vol && !hasFx) continue;
        // Low five bits the channel, then flags for what follows: a note and an effect on channel
        // 3 give A3h, followed by note, instrument, command and parameter.
        o.push(static_cast<uint8_t>(c | (hasNote ? 0x20 : 0) | (vol ? 0x40 : 0) | (hasFx ? 0x80 : 0)));
        if (hasNote) {
          o.push(cell.note);
          o.push(cell.instrument);
        }
        if (vol) o.push(vol);
        if (hasFx) {
          o.push(fx.command);
          o.push(fx.param);
        }
      }
      // End of the row, written for empty rows too.
      o.push(0);
    }
  }
  report.patterns = static_cast<uint32_t>(m.patterns.size());
  size_t emptyAt = 0;
  for (int k = 0; k < m.songLength; ++k) {
    const uint8_t p = m.orders[k];
    if (p < m.patterns.size()) continue;
    // 0 can mean "not made yet" because the header occupies offset 0. One pattern serves all such
    // entries: a row count of 64 and 64 end-of-row bytes.
    if (!emptyAt) {
      emptyAt = o.grow(4 + 64);
      o.put32(emptyAt, 64);
      report.notes.push_back("order entries naming a pattern past the last one play an empty 64-row pattern");
    }
    o.put32(0x350 + 4 * p, static_cast<uint32_t>(emptyAt));
  }

  // First use of each reported effect, in song order.
  ForEachPlayedCell(m, [&](int k, int, int r, int c, const Cell& cell) {
    std::string volWhat;
    MapVolumeColumn(cell.volume, volWhat);
    for (const std::string& what : {volWhat, MapEffect(cell.effect, cell.param).what}) {
      if (what.empty()) continue;
      // The line already exists with its count; this pass only adds the place. Later uses leave it
      // alone, and an effect found only in unplayed patterns keeps its negative order.
      ReportLine& l = lines[what];
      if (l.order < 0) l.order = k, l.row = r, l.channel = c;
    }
  });
  for (auto& [what, line] : lines) report.effects.push_back(line);
  std::sort(report.effects.begin(), report.effects.end(), [](const ReportLine& a, const ReportLine& b) {
    const auto key = [](const ReportLine& l) {
      // Played effects sort by position in the song. The others get an order above any real one,
      // so they come last, by pattern.
      return std::make_tuple(l.order < 0 ? 1 << 20 : l.order, l.order < 0 ? l.pattern : l.row, l.channel, l.what);
    };
    return key(a) < key(b);
  });

  // The sample block, delta-coded per part.
  const size_t block = o.grow(report.bytes8 + 2 * report.words16, 16);
  o.put32(0x01C, static_cast<uint32_t>(block));
  o.put32(0x020, report.bytes8);
  o.put32(0x024, report.words16);
  // Laid out just as card memory will be, with zeros in the padding and bank gaps.
  std::vector<uint8_t> image(report.bytes8 + 2 * report.words16, 0);
  for (const auto& ins : placed)
    for (const Placement& p : ins) {
      for (size_t k = 0; k < p.points.size(); ++k) {
        if (p.mode & 0x04) {
          image[p.phys + 2 * k] = static_cast<uint8_t>(p.points[k]);
          image[p.phys + 2 * k + 1] = static_cast<uint8_t>(static_cast<uint16_t>(p.points[k]) >> 8);
        } else {
          image[p.phys + k] = static_cast<uint8_t>(p.points[k]);
        }
      }
    }
  // Differences wrap modulo 256: the points 5, 3 are stored as 5, 254. The chain runs on across
  // samples and padding, so a part can only be decoded from its beginning.
  uint8_t prev8 = 0;
  for (uint32_t k = 0; k < report.bytes8; ++k) {
    out[block + k] = static_cast<uint8_t>(image[k] - prev8);
    prev8 = image[k];
  }
  // The 16-bit part starts a new chain from 0 and takes differences of whole words, not of bytes.
  uint16_t prev16 = 0;
  for (uint32_t k = 0; k < report.words16; ++k) {
    const size_t a = report.bytes8 + 2 * k;
    const auto v = static_cast<uint16_t>(image[a] | image[a + 1] << 8);
    const auto d = static_cast<uint16_t>(v - prev16);
    prev16 = v;
    out[block + a] = static_cast<uint8_t>(d);
    out[block + a + 1] = static_cast<uint8_t>(d >> 8);
  }
  return true;
}

// `memory` appears only in the text; nothing is checked against it here.
std::string FormatReport(const ConvertReport& r, uint64_t memory) {
  std::string s;
  char line[320];
  std::snprintf(line, sizeof line,
                "card memory: %u bytes of 8-bit samples, %u words of 16-bit samples (%u of %llu bytes, a %llu KB card)\n",
                r.bytes8, r.words16, r.bytes8 + 2 * r.words16, static_cast<unsigned long long>(memory),
                static_cast<unsigned long long>(memory / 1024));
  s += line;
  // Compares the rounded level, so a headroom too small to change it (0.05 dB still gives 64)
  // prints no line.
  if (r.envelopeLevel != 64) {
    std::snprintf(line, sizeof line, "levels: %g dB of headroom, volume envelopes scaled to %d of 64\n", r.headroomDb,
                  r.envelopeLevel);
    s += line;
  }
  for (const ReportLine& l : r.effects) {
    const char* kind = l.dropped ? "dropped" : "changed";
    // A negative order marks an effect that the song never reaches; only its pattern can be named.
    if (l.order >= 0)
      std::snprintf(line, sizeof line, "%s: %s, %u time%s, first at order %d row %d channel %d\n", kind,
                    l.what.c_str(), l.count, l.count == 1 ? "" : "s", l.order, l.row, l.channel);
    else
      std::snprintf(line, sizeof line, "%s: %s, %u time%s, only in pattern %d, which the song does not play\n",
                    kind, l.what.c_str(), l.count, l.count == 1 ? "" : "s", l.pattern);
    s += line;
  }
  for (const std::string& n : r.notes) s += "note: " + n + "\n";
  return s;
}

}  // namespace xm
