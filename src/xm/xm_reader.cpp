/*
 * Parses a FastTracker 2 module from a byte buffer into a Module, front to back: fixed header,
 * order list, patterns, then instruments with their sample data. A single offset, `at`, is handed
 * from one pattern or instrument to the next, and each leaves it at the first byte after its own
 * data, so the order of the calls is the order of the file. Sizes stated in the file are checked
 * against the buffer before the bytes they cover are read. The first failure stops the parse with
 * a message in `error` and leaves the module partly filled.
 */
#include "xm/xm_reader.h"

#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace xm {
namespace {

// Bounded little-endian reads; every read past the end fails the whole file.
class Bytes {
 public:
  // Keeps only a pointer, so the buffer must outlive this object. The accessors below do not check
  // the range themselves: callers ask has() first.
  Bytes(const uint8_t* d, size_t n) : d_(d), n_(n) {}
  // Compares by subtraction because at + len could wrap around for a huge stated length. With n_ =
  // 100 and at = 90, a len of 10 passes and 11 fails.
  bool has(size_t at, size_t len) const { return at <= n_ && len <= n_ - at; }
  uint8_t u8(size_t at) const { return d_[at]; }
  uint16_t u16(size_t at) const { return static_cast<uint16_t>(d_[at] | d_[at + 1] << 8); }
  uint32_t u32(size_t at) const {
    // The top byte is widened first because shifting a value of 128 or more left by 24 does not
    // fit a signed int.
    return d_[at] | d_[at + 1] << 8 | d_[at + 2] << 16 | static_cast<uint32_t>(d_[at + 3]) << 24;
  }
  std::string text(size_t at, size_t len) const {
    std::string s(reinterpret_cast<const char*>(d_ + at), len);
    // Fixed-width text fields end at the first zero byte, if there is one; c_str() supplies a
    // terminator for a field filled to its last byte.
    s.resize(std::strlen(s.c_str()));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  const uint8_t* ptr(size_t at) const { return d_ + at; }
  size_t size() const { return n_; }

 private:
  const uint8_t* d_;
  size_t n_;
};

std::string Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  // Longer messages are cut to 255 characters.
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

// Reads the pattern at `at`. `index` counts from 0 and serves only the messages.
bool ReadPattern(const Bytes& b, size_t& at, int index, int channels, Pattern& p, std::string& error) {
  if (!b.has(at, 9)) {
    error = Printf("pattern %d: header cut off by the end of the file", index);
    return false;
  }
  const uint32_t headerLength = b.u32(at);
  const uint8_t packing = b.u8(at + 4);
  const uint32_t rows = b.u16(at + 5);
  const uint32_t packedSize = b.u16(at + 7);
  if (headerLength < 9) {
    error = Printf("pattern %d: header length %u is below 9", index, headerLength);
    return false;
  }
  if (packing != 0) {
    error = Printf("pattern %d: unknown packing type %u", index, packing);
    return false;
  }
  if (rows < 1 || rows > 256) {
    error = Printf("pattern %d: %u rows (1 to 256 allowed)", index, rows);
    return false;
  }
  if (!b.has(at, headerLength) || !b.has(at + headerLength, packedSize)) {
    error = Printf("pattern %d: data cut off by the end of the file", index);
    return false;
  }
  p.rows = static_cast<uint16_t>(rows);
  p.cells.assign(static_cast<size_t>(rows) * channels, Cell{});
  // The stated header length is skipped, not the 9 bytes read above, so longer headers work too.
  size_t i = at + headerLength;
  const size_t end = i + packedSize;
  // Set before unpacking, so the next pattern is found from the stated size even if the cells use
  // fewer bytes.
  at = end;
  // The cells were already filled with empty ones above.
  if (packedSize == 0) return true;  // an empty pattern stores no data
  for (uint32_t r = 0; r < rows; ++r) {
    for (int c = 0; c < channels; ++c) {
      Cell& cell = p.cells[static_cast<size_t>(r) * channels + c];
      if (i >= end) {
        error = Printf("pattern %d: packed data end in row %u, channel %d", index, r, c);
        return false;
      }
      const uint8_t first = b.u8(i++);
      // A first byte with bit 7 set is a mask of the fields that follow, bit 0 for the note up to
      // bit 4 for the parameter: 0x83 means note and instrument only, 0x80 an empty cell. With bit
      // 7 clear the byte is the note itself and the other four fields follow, hence 0x1E. Notes
      // stop at 97, so they never collide with the flag.
      uint8_t mask = 0x1F;
      if (first & 0x80) {
        mask = first & 0x1F;
      } else {
        cell.note = first;
        mask = 0x1E;
      }
      uint8_t* fields[5] = {&cell.note, &cell.instrument, &cell.volume, &cell.effect, &cell.param};
      for (int f = 0; f < 5; ++f) {
        if (!(mask & (1 << f))) continue;
        if (i >= end) {
          error = Printf("pattern %d: packed data end in row %u, channel %d", index, r, c);
          return false;
        }
        *fields[f] = b.u8(i++);
      }
      if (cell.note > kKeyOff) {
        error = Printf("pattern %d: note value %u in row %u, channel %d", index, cell.note, r, c);
        return false;
      }
    }
  }
  return true;
}

// The offsets are relative to the instrument header. Sustain and the two loop points are three
// consecutive bytes from `susAt`. All 12 points are copied whatever the count says; the caller
// checks the count.
void ReadEnvelope(const uint8_t* h, size_t points, size_t countAt, size_t susAt, size_t typeAt, Envelope& e) {
  for (int k = 0; k < kMaxEnvelopePoints; ++k) {
    e.points[k].tick = static_cast<uint16_t>(h[points + 4 * k] | h[points + 4 * k + 1] << 8);
    e.points[k].value = static_cast<uint16_t>(h[points + 4 * k + 2] | h[points + 4 * k + 3] << 8);
  }
  e.count = h[countAt];
  e.sustain = h[susAt];
  e.loopStart = h[susAt + 1];
  e.loopEnd = h[susAt + 2];
  e.flags = h[typeAt] & 7;
}

// ModPlug's 4-bit ADPCM: a table of 16 signed steps, then two points a byte, low nibble first.
void DecodeAdpcm(const uint8_t* src, uint32_t length, std::vector<int16_t>& out) {
  // The caller has checked that 16 table bytes and (length + 1) / 2 nibble bytes are there.
  const int8_t* table = reinterpret_cast<const int8_t*>(src);
  const uint8_t* nibbles = src + 16;
  out.resize(length);
  int8_t value = 0;
  for (uint32_t k = 0; k < length; ++k) {
    const uint8_t n = (k & 1) ? nibbles[k >> 1] >> 4 : nibbles[k >> 1] & 15;
    // The running value wraps at 8 bits like the plain delta samples: 120 plus a step of 10 gives
    // -126.
    value = static_cast<int8_t>(value + table[n]);
    out[k] = value;
  }
}

// `at` moves on only when the whole instrument was read. Messages number instruments from 1.
bool ReadInstrument(const Bytes& b, size_t& at, int index, Instrument& ins, std::string& error) {
  const int number = index + 1;
  if (!b.has(at, 29)) {
    error = Printf("instrument %d: header cut off by the end of the file", number);
    return false;
  }
  const uint32_t size = b.u32(at);
  const uint32_t sampleCount = b.u16(at + 27);
  // An instrument without samples may end after the sample count at 27; with samples, the
  // four-byte sample header size at 29 must be present as well.
  if (size < 29 || (sampleCount > 0 && size < 33)) {
    error = Printf("instrument %d: header size %u too small", number, size);
    return false;
  }
  if (!b.has(at, size)) {
    error = Printf("instrument %d: header cut off by the end of the file", number);
    return false;
  }
  if (sampleCount > 255) {
    error = Printf("instrument %d: %u samples (at most 255)", number, sampleCount);
    return false;
  }
  // Fields past the header's stated size read as zero.
  uint8_t h[263] = {};
  // A longer header is copied only up to 263 bytes, but `next` below still skips its full size.
  std::memcpy(h, b.ptr(at), std::min<size_t>(size, sizeof h));
  ins.name = b.text(at + 4, 22);
  ins.type = h[26];
  size_t next = at + size;
  if (sampleCount == 0) {
    at = next;
    return true;
  }
  uint32_t sampleHeaderSize = h[29] | h[30] << 8 | h[31] << 16 | static_cast<uint32_t>(h[32]) << 24;
  if (sampleHeaderSize < 40) sampleHeaderSize = 40;  // some writers leave it 0
  std::memcpy(ins.sampleMap.data(), h + 33, 96);
  ReadEnvelope(h, 129, 225, 227, 233, ins.volume);
  ReadEnvelope(h, 177, 226, 230, 234, ins.panning);
  for (const Envelope* e : {&ins.volume, &ins.panning}) {
    if (e->count > kMaxEnvelopePoints) {
      error = Printf("instrument %d: envelope of %u points (at most 12)", number, e->count);
      return false;
    }
  }
  ins.vibratoType = h[235];
  ins.vibratoSweep = h[236];
  ins.vibratoDepth = h[237];
  ins.vibratoRate = h[238];
  ins.fadeout = static_cast<uint16_t>(h[239] | h[240] << 8);

  ins.samples.resize(sampleCount);
  std::vector<bool> adpcm(sampleCount);
  std::vector<uint32_t> byteLength(sampleCount);
  // All sample headers come first, then all sample data in the same order, so this loop leaves
  // `next` at the first sample's data. Each step uses the stated header size, though only 40 bytes
  // are read.
  for (uint32_t s = 0; s < sampleCount; ++s, next += sampleHeaderSize) {
    if (!b.has(next, 40)) {
      error = Printf("instrument %d: sample header %u cut off by the end of the file", number, s);
      return false;
    }
    Sample& smp = ins.samples[s];
    byteLength[s] = b.u32(next);
    uint32_t loopStart = b.u32(next + 4), loopLength = b.u32(next + 8);
    smp.volume = b.u8(next + 12);
    smp.finetune = static_cast<int8_t>(b.u8(next + 13));
    smp.type = b.u8(next + 14) & 0x13;
    smp.panning = b.u8(next + 15);
    smp.relativeNote = static_cast<int8_t>(b.u8(next + 16));
    // The ADPCM mark counts only for 8-bit samples; for a 16-bit one the byte is ignored.
    adpcm[s] = b.u8(next + 17) == 0xAD && !smp.is16();
    smp.name = b.text(next + 18, 22);
    if (smp.is16()) {
      // The file gives 16-bit loops in bytes, Sample holds them in points.
      loopStart /= 2;
      loopLength /= 2;
    }
    smp.loopStart = loopStart;
    smp.loopLength = loopLength;
  }
  for (uint32_t s = 0; s < sampleCount; ++s) {
    Sample& smp = ins.samples[s];
    const uint32_t len = byteLength[s];
    // For ADPCM the stated length is the number of decoded points: 5 points occupy 16 + 3 = 19
    // bytes.
    const size_t stored = adpcm[s] ? 16 + (static_cast<size_t>(len) + 1) / 2 : len;
    if (!b.has(next, stored)) {
      error = Printf("instrument %d: data of sample %u cut off by the end of the file", number, s);
      return false;
    }
    if (adpcm[s]) {
      DecodeAdpcm(b.ptr(next), len, smp.data);
    } else if (smp.is16()) {
      // An odd last byte makes no point, but is still skipped through `stored`.
      smp.data.resize(len / 2);
      uint16_t v = 0;
      for (uint32_t k = 0; k < len / 2; ++k) {
        v = static_cast<uint16_t>(v + b.u16(next + 2 * k));
        smp.data[k] = static_cast<int16_t>(v);
      }
    } else {
      smp.data.resize(len);
      uint8_t v = 0;
      for (uint32_t k = 0; k < len; ++k) {
        // Each byte is the difference from the previous point, and the sum must wrap: 0x7F then
        // 0x02 gives 127, then 0x81, which is -127.
        v = static_cast<uint8_t>(v + b.u8(next + k));
        smp.data[k] = static_cast<int8_t>(v);
      }
    }
    next += stored;
    // A loop outside the data is cut to it; an empty one is no loop.
    const uint32_t points = static_cast<uint32_t>(smp.data.size());
    if (smp.loopKind() == Sample::kLoopNone || smp.loopStart >= points) {
      smp.loopStart = smp.loopLength = 0;
    } else {
      // With 100 points, a loop from 90 of length 20 becomes 10 long.
      smp.loopLength = std::min(smp.loopLength, points - smp.loopStart);
    }
    if (smp.loopLength == 0) {
      smp.loopStart = 0;
      // Clears the loop kind too, so a sample with a loop kind always has a loop of at least one
      // point.
      smp.type &= Sample::k16Bit;
    } else if (smp.loopKind() == 3) {
      // Both loop bits set is treated as ping-pong, leaving later code only the three named kinds.
      smp.type = static_cast<uint8_t>((smp.type & Sample::k16Bit) | Sample::kLoopPingPong);
    }
  }
  at = next;
  return true;
}

}  // namespace

bool ReadXm(const uint8_t* data, size_t size, Module& m, std::string& error) {
  m = Module{};
  const Bytes b(data, size);
  // The 80 bytes cover every fixed field read below; the length test comes first so that the
  // comparison stays inside the buffer.
  if (!b.has(0, 80) || strncasecmp(reinterpret_cast<const char*>(data), "Extended Module: ", 17) != 0) {
    error = "not an XM module (no \"Extended Module: \" header)";
    return false;
  }
  m.name = b.text(17, 20);
  m.tracker = b.text(38, 20);
  m.version = b.u16(58);
  if (m.version != 0x0104) {
    error = Printf("XM format version %u.%02u is not supported (only 1.04)", m.version >> 8, m.version & 0xFF);
    return false;
  }
  const uint32_t headerSize = b.u32(60);
  m.songLength = b.u16(64);
  m.restart = b.u16(66);
  m.channels = b.u16(68);
  const uint32_t patternCount = b.u16(70);
  const uint32_t instrumentCount = b.u16(72);
  m.flags = b.u16(74);
  m.speed = b.u16(76);
  m.tempo = b.u16(78);
  // The header size counts from offset 60, its own field included. At least 20 is needed for the
  // fields up to 80, and the subtraction below relies on it.
  if (headerSize < 20 || !b.has(60, headerSize)) {
    error = Printf("header size %u does not fit the file", headerSize);
    return false;
  }
  if (m.songLength < 1 || m.songLength > 256) {
    error = Printf("song length %u (1 to 256 allowed)", m.songLength);
    return false;
  }
  if (m.channels < 1) {
    error = "no channels";
    return false;
  }
  if (m.channels > kMaxChannels) {
    error = Printf("%u channels: more than 32", m.channels);
    return false;
  }
  if (patternCount > kMaxPatterns) {
    error = Printf("%u patterns: more than 256", patternCount);
    return false;
  }
  if (instrumentCount > kMaxInstruments) {
    error = Printf("%u instruments: more than 128", instrumentCount);
    return false;
  }
  // The order list fills the rest of the header: a size of 276 gives all 256 entries. Entries not
  // stored stay 0, and the song length may not reach into them.
  const size_t orderBytes = std::min<size_t>(headerSize - 20, 256);
  std::memcpy(m.orders.data(), b.ptr(80), orderBytes);
  if (m.songLength > orderBytes) {
    error = Printf("song length %u but only %zu order entries", m.songLength, orderBytes);
    return false;
  }

  // Patterns begin where the stated header size ends, even when the header is longer than the part
  // read here.
  size_t at = 60 + headerSize;
  m.patterns.resize(patternCount);
  for (uint32_t p = 0; p < patternCount; ++p)
    if (!ReadPattern(b, at, static_cast<int>(p), m.channels, m.patterns[p], error)) return false;
  m.instruments.resize(instrumentCount);
  for (uint32_t i = 0; i < instrumentCount; ++i)
    if (!ReadInstrument(b, at, static_cast<int>(i), m.instruments[i], error)) return false;
  return true;
}

}  // namespace xm
