/*
 * Compiles a song's text form into an xm::Module in two passes. The first splits each line into
 * words and runs a small state machine that fills the current instrument, clip or pattern block
 * and files it under its name at `end`. The second renders the instruments into samples, lays the
 * clips into the pattern cells and puts in the master volume last. Helpers throw Failure without a
 * place; the compiler adds the file and a line number, which the first pass counts up and the
 * second sets back to the pattern line it is placing.
 */
#include "songc/song.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <vector>

#include "songc/synth.h"

namespace songc {
namespace {

// One line of a clip. -1 marks a volume or effect that was not written, because 0 is a legal value
// for both: the effect `000` is effect 0 with parameter 0.
struct Event {
  int row = 0;
  int note = 0;              // 0 none, 1..96, 97 key off
  std::string instrument;    // "" the clip's, "-" none
  int volume = -1;           // volume column byte
  int effect = -1, param = 0;
};

// A reusable phrase for one channel. The fill effect and volume go into the rows that have none of
// their own; -1 means no fill.
struct Clip {
  int rows = 0;
  std::string instrument;
  int fillEffect = -1, fillParam = 0, fillVolume = -1;
  std::vector<Event> events;
};

struct InstrumentDef {
  int number = 0;
  std::string title;
  Recipe recipe;
  int volume = 64, pan = 128, fadeout = 0;
  xm::Envelope venv, penv;
};

// `channels` and `lines` run in parallel: lines[i] is the source line of channels[i], kept so that
// errors found while placing clips can still point at the text.
struct PatternDef {
  std::string name;
  int rows = 64;
  int line = 0;
  std::vector<std::pair<int, std::vector<std::string>>> channels;  // channel, items; with its line
  std::vector<int> lines;
};

struct Failure {
  std::string what;
};

// A '#' opens a comment only where a word would start, so the note C#4 stays whole. Quoted words
// keep both quotes, which is how Unquote tells a text from a bare word, and may hold blanks and
// '#'.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
    } else if (line[i] == '#') {
      break;
    } else if (line[i] == '"') {
      const size_t end = line.find('"', i + 1);
      if (end == std::string::npos) throw Failure{"a quote is not closed"};
      out.push_back(line.substr(i, end - i + 1));
      i = end + 1;
    } else {
      size_t j = i;
      while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
      out.push_back(line.substr(i, j - i));
      i = j;
    }
  }
  return out;
}

std::string Unquote(const std::string& s) {
  if (s.size() < 2 || s.front() != '"') throw Failure{"expected a quoted text, found '" + s + "'"};
  return s.substr(1, s.size() - 2);
}

double Number(const std::string& s) {
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (s.empty() || *end) throw Failure{"expected a number, found '" + s + "'"};
  return v;
}

// Goes through Number, so "64.0" and "1e2" pass as 64 and 100 while "1.5" is refused. Both bounds
// are inclusive.
int Integer(const std::string& s, int lo, int hi) {
  const double v = Number(s);
  if (v != static_cast<int>(v) || v < lo || v > hi)
    throw Failure{"expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", found '" + s + "'"};
  return static_cast<int>(v);
}

int Hex(const std::string& s, int lo, int hi) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 16);
  if (s.empty() || *end || v < lo || v > hi) throw Failure{"expected a hexadecimal number, found '" + s + "'"};
  return static_cast<int>(v);
}

// C-4, C#4: 1 = C-0.
bool ParseNote(const std::string& s, int& note) {
  // Semitones above C, indexed by letter from A. The octave number changes at C, so A and B have
  // the highest values.
  static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (s.size() != 3 || s[0] < 'A' || s[0] > 'G' || (s[1] != '-' && s[1] != '#') || s[2] < '0' || s[2] > '7')
    return false;
  // C-4 gives 4 * 12 + 0 + 0 + 1 = 49 and B-7 gives 96. A sharp is accepted on any letter, so E#4
  // equals F-4 (54). B#7 is the one spelling that gets past the test above and still exceeds the
  // range: it would be 97, the key-off value.
  note = (s[2] - '0') * 12 + kSemitone[s[0] - 'A'] + (s[1] == '#' ? 1 : 0) + 1;
  if (note > 96) throw Failure{"note " + s + " is above B-7"};
  return true;
}

// An effect as trackers write it: letter or digit, two hex digits.
bool ParseEffect(const std::string& s, int& effect, int& param) {
  // The two hex digits keep effects apart from notes, whose second character is '-' or '#'. "C40"
  // is effect 12 with parameter 64, "C-4" is a note. Returning false lets the caller try another
  // meaning or give its own message.
  if (s.size() != 3 || !std::isxdigit(static_cast<unsigned char>(s[1])) || !std::isxdigit(static_cast<unsigned char>(s[2])))
    return false;
  const char c = s[0];
  if (c >= '0' && c <= '9')
    effect = c - '0';
  else if (c >= 'A' && c <= 'Z')
    effect = c - 'A' + 10;
  else
    return false;
  param = Hex(s.substr(1), 0, 255);
  return true;
}

// Reads points and settings in any order: `venv 0:64 10:32 20:0 sustain 1` gives three points and
// holds at the second, since point numbers count from 0. A `sustain` or `loop` without its numbers
// falls through to the point branch and fails there.
xm::Envelope ParseEnvelope(const std::vector<std::string>& t) {
  xm::Envelope e;
  e.flags = xm::Envelope::kOn;
  for (size_t i = 1; i < t.size(); ++i) {
    if (t[i] == "sustain" && i + 1 < t.size()) {
      e.sustain = static_cast<uint8_t>(Integer(t[++i], 0, 11));
      e.flags |= xm::Envelope::kSustain;
    } else if (t[i] == "loop" && i + 2 < t.size()) {
      e.loopStart = static_cast<uint8_t>(Integer(t[++i], 0, 11));
      e.loopEnd = static_cast<uint8_t>(Integer(t[++i], 0, 11));
      e.flags |= xm::Envelope::kLoop;
    } else {
      const size_t colon = t[i].find(':');
      if (colon == std::string::npos) throw Failure{"envelope point '" + t[i] + "' is not TICK:VALUE"};
      if (e.count == xm::kMaxEnvelopePoints) throw Failure{"an envelope has at most 12 points"};
      e.points[e.count].tick = static_cast<uint16_t>(Integer(t[i].substr(0, colon), 0, 65535));
      e.points[e.count].value = static_cast<uint16_t>(Integer(t[i].substr(colon + 1), 0, 64));
      if (e.count > 0 && e.points[e.count].tick <= e.points[e.count - 1].tick)
        throw Failure{"envelope ticks must increase"};
      ++e.count;
    }
  }
  if (e.count == 0) throw Failure{"an envelope needs points"};
  // Checked after the whole line is read, because the points that these numbers refer to may come
  // after them.
  if ((e.flags & xm::Envelope::kSustain) && e.sustain >= e.count) throw Failure{"sustain point past the last point"};
  if ((e.flags & xm::Envelope::kLoop) && (e.loopStart > e.loopEnd || e.loopEnd >= e.count))
    throw Failure{"loop points out of order or past the last point"};
  return e;
}

// key value pairs after the first `skip` words
std::map<std::string, double> Options(const std::vector<std::string>& t, size_t skip) {
  // When a key is given twice, the later value wins.
  std::map<std::string, double> o;
  for (size_t i = skip; i < t.size(); i += 2) {
    if (i + 1 >= t.size()) throw Failure{"'" + t[i] + "' needs a value"};
    o[t[i]] = Number(t[i + 1]);
  }
  return o;
}

// Stops a misspelled setting from being silently ignored, since the callers look up just the keys
// they know.
void Only(const std::map<std::string, double>& o, std::initializer_list<const char*> allowed) {
  for (const auto& kv : o) {
    const std::string& k = kv.first;
    if (std::find_if(allowed.begin(), allowed.end(), [&](const char* a) { return k == a; }) == allowed.end())
      throw Failure{"unknown setting '" + k + "'"};
  }
}

// Applies one line of an instrument block. The `need` here sets a minimum, so further words on a
// line are not refused, unlike in Top. `osc`, `noise` and `filter` append to the recipe, also to
// what `like` brought in; the other settings replace the earlier value.
void InstrumentLine(const std::vector<std::string>& t, InstrumentDef& d, const std::map<std::string, InstrumentDef>& known) {
  const std::string& k = t[0];
  Recipe& r = d.recipe;
  auto need = [&](size_t n) {
    if (t.size() < n + 1) throw Failure{"'" + k + "' needs " + std::to_string(n) + " value(s)"};
  };
  if (k == "title") { need(1); d.title = Unquote(t[1]); }
  else if (k == "like") {
    need(1);
    auto it = known.find(t[1]);
    if (it == known.end()) throw Failure{"no instrument '" + t[1] + "' before this one"};
    // The copy overwrites everything set so far in this block, title included, so `like` belongs
    // at the block's start. The number must survive: it is this instrument's place in the module,
    // and with the source's number the notes would play the source instead.
    const int number = d.number;
    d = it->second;
    d.number = number;
  }
  else if (k == "rate") { need(1); r.rate = Number(t[1]); }
  else if (k == "root") { need(1); if (!ParseNote(t[1], r.root)) throw Failure{"'" + t[1] + "' is not a note"}; }
  else if (k == "length") { need(1); r.length = Number(t[1]); }
  else if (k == "loop") r.loop = true;
  else if (k == "bits") { need(1); r.bits = Integer(t[1], 8, 16); if (r.bits != 8 && r.bits != 16) throw Failure{"bits are 8 or 16"}; }
  else if (k == "osc") {
    need(1);
    Oscillator o;
    o.wave = t[1];
    if (o.wave != "sine" && o.wave != "triangle" && o.wave != "saw" && o.wave != "square" && o.wave != "pulse")
      throw Failure{"unknown wave '" + o.wave + "'"};
    // Options come after the wave name, hence the skip of 2. Those left out keep the defaults of
    // the Oscillator type.
    const auto opt = Options(t, 2);
    Only(opt, {"level", "ratio", "freq", "octave", "detune", "voices", "spread", "width", "decay"});
    if (opt.count("level")) o.level = opt.at("level");
    if (opt.count("ratio")) o.ratio = opt.at("ratio");
    if (opt.count("freq")) o.freq = opt.at("freq");
    if (opt.count("octave")) o.octave = opt.at("octave");
    if (opt.count("detune")) o.detune = opt.at("detune");
    if (opt.count("voices")) o.voices = std::clamp(static_cast<int>(opt.at("voices")), 1, 16);
    if (opt.count("spread")) o.spread = opt.at("spread");
    if (opt.count("width")) o.width = opt.at("width");
    if (opt.count("decay")) o.decay = opt.at("decay");
    r.oscillators.push_back(o);
  } else if (k == "noise") {
    Noise n;
    const auto opt = Options(t, 1);
    Only(opt, {"level", "decay", "hp", "lp", "seed"});
    if (opt.count("level")) n.level = opt.at("level");
    if (opt.count("decay")) n.decay = opt.at("decay");
    if (opt.count("hp")) n.highpass = opt.at("hp");
    if (opt.count("lp")) n.lowpass = opt.at("lp");
    if (opt.count("seed")) n.seed = static_cast<uint32_t>(opt.at("seed"));
    r.noises.push_back(n);
  } else if (k == "filter") {
    need(2);
    Filter f;
    if (t[1] == "lowpass") f.kind = Filter::kLowpass;
    else if (t[1] == "highpass") f.kind = Filter::kHighpass;
    else if (t[1] == "bandpass") f.kind = Filter::kBandpass;
    else throw Failure{"unknown filter '" + t[1] + "'"};
    f.cutoff = Number(t[2]);
    const auto opt = Options(t, 3);
    Only(opt, {"q", "to", "time"});
    if (opt.count("q")) f.q = opt.at("q");
    if (opt.count("to")) f.to = opt.at("to");
    if (opt.count("time")) f.time = opt.at("time");
    r.filters.push_back(f);
  }
  else if (k == "pitch") { need(2); r.pitchFrom = Number(t[1]); r.pitchTime = Number(t[2]); }
  else if (k == "attack") { need(1); r.attack = Number(t[1]); }
  else if (k == "decay") { need(1); r.decay = Number(t[1]); }
  else if (k == "vibrato") { need(2); r.vibratoRate = Number(t[1]); r.vibratoDepth = Number(t[2]); }
  else if (k == "drive") { need(1); r.drive = Number(t[1]); }
  else if (k == "gain") { need(1); r.gain = Number(t[1]); }
  else if (k == "volume") { need(1); d.volume = Integer(t[1], 0, 64); }
  else if (k == "pan") { need(1); d.pan = Integer(t[1], 0, 255); }
  else if (k == "fadeout") { need(1); d.fadeout = Integer(t[1], 0, 4095); }
  else if (k == "venv") d.venv = ParseEnvelope(t);
  else if (k == "penv") d.penv = ParseEnvelope(t);
  else throw Failure{"unknown instrument setting '" + k + "'"};
}

// Tells the words after the row by their shape, so their order is free; a repeated kind overwrites
// the earlier one. An instrument name is not looked up here but when the clip is placed, so it may
// be defined further down the text.
Event ClipLine(const std::vector<std::string>& t, int rows) {
  Event e;
  e.row = Integer(t[0], 0, rows - 1);
  for (size_t i = 1; i < t.size(); ++i) {
    const std::string& w = t[i];
    int note = 0;
    if (w == "off" || w == "===") {
      e.note = xm::kKeyOff;
    } else if (w == "." || w == "---") {
    } else if (ParseNote(w, note)) {
      e.note = note;
    } else if (w[0] == '@') {
      e.instrument = w.substr(1);
      if (e.instrument.empty()) throw Failure{"'@' needs an instrument"};
    } else if (w.size() > 2 && w[0] == 'v' && w[1] == ':') {
      // `v:F3` writes the raw volume column byte, which gives access to the column's slides and
      // other commands.
      e.volume = Hex(w.substr(2), 0, 255);
    } else if (w.size() > 1 && w[0] == 'v' && std::isdigit(static_cast<unsigned char>(w[1]))) {
      // Volumes 0 to 64 are stored as 0x10 to 0x50 in the volume column: v64 becomes 0x50. 0 stays
      // free to mean an empty column, so v0 is 0x10.
      e.volume = 0x10 + Integer(w.substr(1), 0, 64);
    } else if (ParseEffect(w, e.effect, e.param)) {
    } else {
      throw Failure{"'" + w + "' is not a note, instrument, volume or effect"};
    }
  }
  return e;
}

// Good for one Run: both passes append to the members and nothing clears them.
class Compiler {
 public:
  Compiler(const std::string& text, const std::string& file) : text_(text), file_(file) {}

  // When Parse fails, `m` has not been touched; when Build fails, it may be half filled. Use the
  // module only when the result is true. Exceptions other than Failure pass through to the caller.
  bool Run(xm::Module& m, std::string& error) {
    try {
      Parse();
      Build(m);
      return true;
    } catch (const Failure& f) {
      error = file_ + ":" + std::to_string(line_) + ": " + f.what;
      return false;
    }
  }

 private:
  enum Where { kTop, kInstrument, kClip, kPattern };

  void Parse() {
    std::istringstream in(text_);
    std::string raw;
    Where where = kTop;
    std::string name;
    InstrumentDef ins;
    Clip clip;
    PatternDef pattern;
    while (std::getline(in, raw)) {
      ++line_;
      const auto t = Split(raw);
      if (t.empty()) continue;
      // Tested before the block's own parser sees the line, so `end` cannot serve as a first word
      // inside a block. Storing happens here alone: until its `end`, a block cannot be referred
      // to, not even by itself.
      if (where != kTop && t[0] == "end") {
        if (where == kInstrument) {
          instruments_[name] = ins;
          instrumentOrder_.push_back(name);
        } else if (where == kClip) {
          clips_[name] = clip;
        } else {
          // The index is taken before the push, so it is the position that the pattern is about to
          // get.
          patternIndex_[pattern.name] = static_cast<int>(patterns_.size());
          patterns_.push_back(pattern);
        }
        where = kTop;
        continue;
      }
      switch (where) {
        case kInstrument: InstrumentLine(t, ins, instruments_); break;
        case kClip: clip.events.push_back(ClipLine(t, clip.rows)); break;
        case kPattern: {
          if (t.size() < 2) throw Failure{"a pattern line is CHANNEL ITEM..."};
          const int c = Channel(t[0]);
          for (const auto& [other, items] : pattern.channels)
            if (other == c) throw Failure{"channel " + t[0] + " twice in one pattern"};
          pattern.channels.emplace_back(c, std::vector<std::string>(t.begin() + 1, t.end()));
          pattern.lines.push_back(line_);
          break;
        }
        case kTop: Top(t, where, name, ins, clip, pattern); break;
      }
    }
    if (where != kTop) throw Failure{"the last block has no 'end'"};
  }

  // Handles a line outside the blocks. A block opener resets its working object, so nothing
  // carries over from the previous block of that kind, and sets `where` so that the next lines go
  // to the block's parser.
  void Top(const std::vector<std::string>& t, Where& where, std::string& name, InstrumentDef& ins, Clip& clip,
           PatternDef& pattern) {
    const std::string& k = t[0];
    auto need = [&](size_t n) {
      if (t.size() != n + 1) throw Failure{"'" + k + "' takes " + std::to_string(n) + " value(s)"};
    };
    if (k == "song") { need(1); title_ = Unquote(t[1]); }
    else if (k == "tempo") { need(1); tempo_ = Integer(t[1], 32, 255); }
    else if (k == "speed") { need(1); speed_ = Integer(t[1], 1, 31); }
    else if (k == "channels") { need(1); channels_ = Integer(t[1], 1, 32); }
    else if (k == "restart") { need(1); restart_ = Integer(t[1], 0, 255); }
    else if (k == "master") { need(1); master_ = Integer(t[1], 0, 64); }
    else if (k == "linear") linear_ = true;
    else if (k == "amiga") linear_ = false;
    else if (k == "channel") { need(2); channelNames_[t[2]] = Integer(t[1], 0, channels_ - 1); }
    else if (k == "order") {
      // Several `order` lines add up to one list. The patterns must already be finished above,
      // because the names are turned into indexes at once.
      for (size_t i = 1; i < t.size(); ++i) {
        if (!patternIndex_.count(t[i])) throw Failure{"no pattern '" + t[i] + "' before this order"};
        order_.push_back(patternIndex_[t[i]]);
      }
    } else if (k == "instrument") {
      need(1);
      name = t[1];
      if (instruments_.count(name)) throw Failure{"instrument '" + name + "' twice"};
      ins = InstrumentDef{};
      // Numbers count from 1 in order of definition, as 0 in a cell means no instrument. Build
      // fills instruments_list_ in the same order, so number - 1 is the index there.
      ins.number = static_cast<int>(instrumentOrder_.size()) + 1;
      ins.title = name;
      where = kInstrument;
    } else if (k == "clip") {
      if (t.size() < 3) throw Failure{"clip NAME ROWS [INSTRUMENT] [fx=EFFECT] [vol=HEX]"};
      name = t[1];
      if (clips_.count(name)) throw Failure{"clip '" + name + "' twice"};
      clip = Clip{};
      clip.rows = Integer(t[2], 1, 256);
      for (size_t i = 3; i < t.size(); ++i) {
        if (t[i].rfind("fx=", 0) == 0) {
          if (!ParseEffect(t[i].substr(3), clip.fillEffect, clip.fillParam)) throw Failure{"bad effect in " + t[i]};
        } else if (t[i].rfind("vol=", 0) == 0) {
          clip.fillVolume = Hex(t[i].substr(4), 0, 255);
        } else {
          if (!instruments_.count(t[i])) throw Failure{"no instrument '" + t[i] + "'"};
          clip.instrument = t[i];
        }
      }
      where = kClip;
    } else if (k == "pattern") {
      if (t.size() < 2 || t.size() > 3) throw Failure{"pattern NAME [ROWS]"};
      pattern = PatternDef{};
      pattern.name = t[1];
      if (patternIndex_.count(pattern.name)) throw Failure{"pattern '" + pattern.name + "' twice"};
      if (t.size() == 3) pattern.rows = Integer(t[2], 1, 256);
      pattern.line = line_;
      where = kPattern;
    } else {
      throw Failure{"unknown word '" + k + "'"};
    }
  }

  int Channel(const std::string& s) {
    // A name wins over a number. Numbers are checked against the channel count known at this line,
    // 4 unless a `channels` line came earlier, so that line belongs before the first channel used.
    auto it = channelNames_.find(s);
    if (it != channelNames_.end()) return it->second;
    return Integer(s, 0, channels_ - 1);
  }

  int InstrumentNumber(const std::string& name) {
    auto it = instruments_.find(name);
    if (it == instruments_.end()) throw Failure{"no instrument '" + name + "'"};
    return it->second.number;
  }

  // Lays one item of a pattern line into the channel from row `at`; returns its rows.
  int Place(xm::Module& m, int p, int channel, int at, const std::string& item) {
    // `_8` is a rest of eight rows: nothing is written and the position just moves on. A clip
    // whose name starts with '_' therefore cannot be placed.
    if (item[0] == '_') return Integer(item.substr(1), 1, 256);
    size_t i = 0;
    while (i < item.size() && (std::isalnum(static_cast<unsigned char>(item[i])) || item[i] == '_')) ++i;
    // The clip name ends at the first character that is neither alphanumeric nor '_'; the
    // modifiers follow without blanks, as in `lead+12>2*4%80@bass`.
    const std::string name = item.substr(0, i);
    auto it = clips_.find(name);
    if (it == clips_.end()) throw Failure{"no clip '" + name + "'"};
    const Clip& clip = it->second;
    int transpose = 0, delay = 0, volume = -1, repeat = 1;
    std::string instrument = clip.instrument;
    while (i < item.size()) {
      const char op = item[i++];
      size_t j = i;
      while (j < item.size() && !std::strchr("+->%*@", item[j])) ++j;
      const std::string arg = item.substr(i, j - i);
      i = j;
      // Transpositions add up, so `+12-5` raises by 7; for the other modifiers the last one
      // counts. An argument ends at the next modifier character, so an instrument name containing
      // one of those cannot be given here.
      switch (op) {
        case '+': transpose += Integer(arg, 0, 95); break;
        case '-': transpose -= Integer(arg, 0, 95); break;
        case '>': delay = Integer(arg, 0, 255); break;
        case '%': volume = Integer(arg, 0, 400); break;
        case '*': repeat = Integer(arg, 1, 256); break;
        case '@': instrument = arg; break;
        default: throw Failure{"unknown modifier in '" + item + "'"};
      }
    }
    const int rows = m.patterns[p].rows;
    // Each repeat is built in a scratch buffer and then copied. In a 64-row pattern a 16-row clip
    // with `*4` fits from row 0, as the last repeat starts at 48; from row 16 the last one would
    // end at 80 and fails.
    for (int k = 0; k < repeat; ++k) {
      const int base = at + k * clip.rows;
      if (base + clip.rows > rows)
        throw Failure{"clip '" + name + "' runs past the pattern's " + std::to_string(rows) + " rows"};
      std::vector<xm::Cell> cells(clip.rows);
      // Remember which rows had an effect or volume written out. The cell cannot tell, since `000`
      // leaves it looking empty; writing `000` is thus the way to keep the fill effect off a row.
      std::vector<bool> ownEffect(clip.rows), ownVolume(clip.rows);
      for (const Event& e : clip.events) {
        // The delay moves events down inside the clip. Those pushed past its end are dropped, not
        // carried into the next repeat: in 16 rows with `>3`, an event on row 14 would land on 17
        // and is lost.
        const int r = e.row + delay;
        if (r >= clip.rows) continue;
        xm::Cell& c = cells[r];
        int note = e.note;
        // Key off (97) and rows without a note are outside this range and are not transposed.
        if (note >= 1 && note <= 96) {
          note += transpose;
          if (note < 1 || note > 96) throw Failure{"clip '" + name + "' transposed past the notes"};
        }
        c.note = static_cast<uint8_t>(note);
        // Tone portamento: effects 3 and 5 and volume column bytes from 0xF0. The note is then the
        // target of a slide and not a new start, so no instrument number goes with it.
        const bool porta = e.effect == 3 || e.effect == 5 || e.volume >= 0xF0;
        if (note >= 1 && note <= 96 && e.instrument != "-" && !porta) {
          // The event's own instrument comes first, then the item's `@`, which has replaced the
          // clip's default.
          const std::string& use = e.instrument.empty() ? instrument : e.instrument;
          if (use.empty()) throw Failure{"clip '" + name + "' has a note without an instrument"};
          c.instrument = static_cast<uint8_t>(InstrumentNumber(use));
        }
        if (e.volume >= 0) c.volume = static_cast<uint8_t>(e.volume), ownVolume[r] = true;
        if (e.effect >= 0) c.effect = static_cast<uint8_t>(e.effect), c.param = static_cast<uint8_t>(e.param), ownEffect[r] = true;
        if (volume >= 0 && note >= 1 && note <= 96) {
          // The volume to scale is the one in the column, else the instrument's default, else 64.
          // With `%50` and an instrument volume of 48 this gives (48 * 50 + 50) / 100 = 24, stored
          // as 0x28. The result is capped at 64, and column bytes that are not plain volumes stay
          // as they are.
          int v = c.volume >= 0x10 && c.volume <= 0x50 ? c.volume - 0x10
                  : c.instrument ? instruments_list_[c.instrument - 1]->volume : 64;
          if (c.volume == 0 || (c.volume >= 0x10 && c.volume <= 0x50))
            c.volume = static_cast<uint8_t>(0x10 + std::min(64, (v * volume + 50) / 100));
        }
      }
      // The fills come after the scaling, so `%` does not change the fill volume. A note that `%`
      // has given a volume is no longer empty and does not take the fill.
      for (int r = 0; r < clip.rows; ++r) {
        xm::Cell& c = cells[r];
        if (!ownEffect[r] && clip.fillEffect >= 0 && !c.effect && !c.param)
          c.effect = static_cast<uint8_t>(clip.fillEffect), c.param = static_cast<uint8_t>(clip.fillParam);
        if (!ownVolume[r] && clip.fillVolume >= 0 && !c.volume) c.volume = static_cast<uint8_t>(clip.fillVolume);
        m.at(p, base + r, channel) = c;
      }
    }
    // The caller adds this to its position, so the next item on the line starts right after the
    // last repeat.
    return clip.rows * repeat;
  }

  void Build(xm::Module& m) {
    m = xm::Module{};
    m.name = title_;
    m.tracker = "songc";
    m.channels = static_cast<uint16_t>(channels_);
    m.flags = linear_ ? xm::Module::kLinear : 0;
    m.speed = static_cast<uint16_t>(speed_);
    m.tempo = static_cast<uint16_t>(tempo_);
    if (order_.empty()) throw Failure{"the song has no order"};
    if (order_.size() > 256) throw Failure{"more than 256 positions"};
    m.songLength = static_cast<uint16_t>(order_.size());
    // A restart position past the end of the order falls back to 0. It is checked here because the
    // order may still grow after the `restart` line.
    m.restart = static_cast<uint16_t>(restart_ < static_cast<int>(order_.size()) ? restart_ : 0);
    for (size_t k = 0; k < order_.size(); ++k) m.orders[k] = static_cast<uint8_t>(order_[k]);

    // Pointers into the map stay valid because std::map does not move its elements. The list must
    // be filled before the patterns are placed, as Place takes default volumes from it.
    for (const std::string& name : instrumentOrder_) instruments_list_.push_back(&instruments_[name]);
    for (const InstrumentDef* d : instruments_list_) {
      xm::Instrument ins;
      ins.name = d->title.substr(0, 22);
      ins.volume = d->venv;
      ins.panning = d->penv;
      ins.fadeout = static_cast<uint16_t>(d->fadeout);
      xm::Sample s;
      std::string error;
      // A recipe is rendered once per instrument, whether or not a note uses it.
      if (!Render(d->recipe, s, error)) throw Failure{"instrument '" + ins.name + "': " + error};
      s.name = ins.name;
      s.volume = static_cast<uint8_t>(d->volume);
      s.panning = static_cast<uint8_t>(d->pan);
      ins.samples.push_back(std::move(s));
      m.instruments.push_back(std::move(ins));
    }

    m.patterns.resize(patterns_.size());
    for (size_t p = 0; p < patterns_.size(); ++p) {
      const PatternDef& def = patterns_[p];
      m.patterns[p].rows = static_cast<uint16_t>(def.rows);
      // Cells start empty, so channels that the pattern does not name, and rows after a line's
      // last item, stay silent or let the earlier note ring on.
      m.patterns[p].cells.assign(static_cast<size_t>(def.rows) * channels_, xm::Cell{});
      for (size_t c = 0; c < def.channels.size(); ++c) {
        line_ = def.lines[c];
        int at = 0;
        for (const std::string& item : def.channels[c].second)
          at += Place(m, static_cast<int>(p), def.channels[c].first, at, item);
        // Catches rests that run over the end; Place has already checked the clips.
        if (at > def.rows) throw Failure{"the line runs past the pattern's " + std::to_string(def.rows) + " rows"};
      }
    }
    // Done after placing, when it is known which effect columns are taken, fills included. The
    // command becomes part of the pattern, so it acts again wherever the order repeats that
    // pattern.
    if (master_ >= 0) {
      // On the first row of the first position, in the first channel free for it.
      int c = 0;
      while (c < channels_ && (m.at(m.orders[0], 0, c).effect || m.at(m.orders[0], 0, c).param)) ++c;
      if (c == channels_) throw Failure{"no channel free on the first row for the master volume"};
      // 0x10 is the number ParseEffect gives to the letter G, the XM command that sets the global
      // volume.
      m.at(m.orders[0], 0, c).effect = 0x10;
      m.at(m.orders[0], 0, c).param = static_cast<uint8_t>(master_);
    }
  }

  // A reference, not a copy: the text must outlive the compiler.
  const std::string& text_;
  const std::string file_;
  int line_ = 0;
  std::string title_ = "untitled";
  int tempo_ = 125, speed_ = 6, channels_ = 4, restart_ = 0;
  int master_ = -1;  // global volume set on the song's first row
  bool linear_ = true;
  std::map<std::string, int> channelNames_;
  std::map<std::string, InstrumentDef> instruments_;
  std::vector<std::string> instrumentOrder_;
  std::vector<const InstrumentDef*> instruments_list_;
  std::map<std::string, Clip> clips_;
  std::vector<PatternDef> patterns_;
  std::map<std::string, int> patternIndex_;
  std::vector<int> order_;
};

}  // namespace

// A new Compiler for each call, so nothing is left over from an earlier song.
bool CompileSong(const std::string& text, const std::string& fileName, xm::Module& out, std::string& error) {
  Compiler c(text, fileName);
  return c.Run(out, error);
}

}  // namespace songc
