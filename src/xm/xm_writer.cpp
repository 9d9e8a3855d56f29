/*
 * Serialises a Module front to back into one growing byte buffer: header and orders, then
 * patterns, then each instrument with its sample headers and sample data. Out appends
 * little-endian values whatever the host's byte order. Sizes known beforehand are written as
 * constants, while a pattern's packed size is patched in after its cells.
 */
#include "xm/xm_writer.h"

#include <algorithm>
#include <string>

namespace xm {
namespace {

class Out {
 public:
  void u8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
  void u16(uint32_t v) {
    u8(v);
    u8(v >> 8);
  }
  void u32(uint32_t v) {
    u16(v);
    u16(v >> 16);
  }
  void text(const std::string& s, size_t len, char pad = 0) {
    for (size_t i = 0; i < len; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : static_cast<uint8_t>(pad));
  }
  // Overwrites two bytes already written, so at + 1 must lie inside the buffer.
  void put16(size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  std::vector<uint8_t> b;
};

void PackCell(const Cell& c, Out& o) {
  const uint8_t fields[5] = {c.note, c.instrument, c.volume, c.effect, c.param};
  uint8_t mask = 0;
  for (int f = 0; f < 5; ++f)
    if (fields[f]) mask = static_cast<uint8_t>(mask | 1 << f);
  if (mask == 0x1F) {
    for (uint8_t f : fields) o.u8(f);  // all five: the unpacked form is shorter
    return;
  }
  // Bit 7 marks a packed cell and bits 0 to 4 say which fields follow. Note 49 with instrument 1
  // gives 0x83, 49, 1; an empty cell is the single byte 0x80.
  o.u8(0x80u | mask);
  for (int f = 0; f < 5; ++f)
    if (mask & (1 << f)) o.u8(fields[f]);
}

void WriteEnvelopePoints(const Envelope& e, Out& o) {
  for (const auto& p : e.points) {
    o.u16(p.tick);
    o.u16(p.value);
  }
}

}  // namespace

std::vector<uint8_t> WriteXm(const Module& m) {
  Out o;
  o.text("Extended Module: ", 17);
  o.text(m.name, 20);
  o.u8(0x1A);
  o.text(m.tracker, 20);
  o.u16(m.version);
  // Header size counted from this field itself: 4 bytes, eight 16-bit words and 256 orders.
  o.u32(276);
  o.u16(m.songLength);
  o.u16(m.restart);
  o.u16(m.channels);
  o.u16(static_cast<uint32_t>(m.patterns.size()));
  o.u16(static_cast<uint32_t>(m.instruments.size()));
  o.u16(m.flags);
  o.u16(m.speed);
  o.u16(m.tempo);
  for (uint8_t v : m.orders) o.u8(v);

  for (const Pattern& p : m.patterns) {
    o.u32(9);
    o.u8(0);
    o.u16(p.rows);
    const size_t sizeAt = o.b.size();
    o.u16(0);
    const size_t start = o.b.size();
    // A pattern without any notes or effects is stored as size 0 with no cell data.
    const bool empty = std::all_of(p.cells.begin(), p.cells.end(), [](const Cell& c) { return c.empty(); });
    if (!empty)
      for (const Cell& c : p.cells) PackCell(c, o);
    o.put16(sizeAt, static_cast<uint32_t>(o.b.size() - start));
  }

  for (const Instrument& ins : m.instruments) {
    const bool hasSamples = !ins.samples.empty();
    // Also counts itself: 29 bytes end after the sample count, and 263 run to the end of the
    // reserved bytes.
    o.u32(hasSamples ? 263 : 29);
    o.text(ins.name, 22);
    o.u8(ins.type);
    o.u16(static_cast<uint32_t>(ins.samples.size()));
    if (!hasSamples) continue;
    o.u32(40);
    for (uint8_t s : ins.sampleMap) o.u8(s);
    WriteEnvelopePoints(ins.volume, o);
    WriteEnvelopePoints(ins.panning, o);
    o.u8(ins.volume.count);
    o.u8(ins.panning.count);
    o.u8(ins.volume.sustain);
    o.u8(ins.volume.loopStart);
    o.u8(ins.volume.loopEnd);
    o.u8(ins.panning.sustain);
    o.u8(ins.panning.loopStart);
    o.u8(ins.panning.loopEnd);
    o.u8(ins.volume.flags);
    o.u8(ins.panning.flags);
    o.u8(ins.vibratoType);
    o.u8(ins.vibratoSweep);
    o.u8(ins.vibratoDepth);
    o.u8(ins.vibratoRate);
    o.u16(ins.fadeout);
    o.text("", 22);  // reserved
    for (const Sample& s : ins.samples) {
      // The file gives lengths and loops in bytes, the module in points: 1000 points of 16 bits
      // become 2000.
      const uint32_t unit = s.is16() ? 2 : 1;
      o.u32(static_cast<uint32_t>(s.data.size()) * unit);
      o.u32(s.loopStart * unit);
      o.u32(s.loopLength * unit);
      o.u8(s.volume);
      o.u8(static_cast<uint8_t>(s.finetune));
      o.u8(s.type);
      o.u8(s.panning);
      o.u8(static_cast<uint8_t>(s.relativeNote));
      o.u8(0);
      o.text(s.name, 22);
    }
    // Sample data follows only after all of the instrument's sample headers.
    for (const Sample& s : ins.samples) {
      int16_t prev = 0;
      for (int16_t v : s.data) {
        // Unsigned arithmetic lets the difference wrap. In 8 bits, 100 to -100 stores 56, and 100
        // + 56 = 156 reads back as -100.
        const auto delta = static_cast<uint16_t>(static_cast<uint16_t>(v) - static_cast<uint16_t>(prev));
        prev = v;
        if (s.is16())
          o.u16(delta);
        else
          o.u8(delta & 0xFF);
      }
    }
  }
  // o.b is a member, so without the move it would be copied.
  return std::move(o.b);
}

}  // namespace xm
