// A module is outside input. The player follows its offsets, counts, rows and
// envelope indices without looking, so everything it will follow is checked
// once here, against the file's size, before LoadModule.
#include <cstddef>
#include <cstring>
#include <vector>
#include <string>

#include "music/music.h"
#include "music/mxm_format.h"

namespace music {
namespace {

struct Checker {
  const uint8_t* file;
  uint64_t bytes;
  std::string& why;

  bool Fail(std::string message) {
    why = std::move(message);
    return false;
  }
  // [offset, offset + size) lies inside the file.
  bool Inside(uint64_t offset, uint64_t size) const { return offset <= bytes && size <= bytes - offset; }
  uint32_t Read32(uint64_t offset) const {
    uint32_t v;
    std::memcpy(&v, file + offset, 4);
    return v;
  }

  // Every row parses inside the file, channels below the count and rising.
  bool Pattern(uint32_t number, uint32_t offset, uint32_t channels) {
    const std::string name = "pattern " + std::to_string(number);
    if (!Inside(offset, 4)) return Fail(name + " lies past the end of the file");
    const uint32_t rows = Read32(offset);
    if (rows == 0) return Fail(name + " has no rows");
    uint64_t p = uint64_t{offset} + 4;
    for (uint32_t row = 0; row < rows; ++row) {
      const std::string where = name + " row " + std::to_string(row);
      int previous = -1;
      for (;;) {
        if (p >= bytes) return Fail(where + " runs past the end of the file");
        const uint8_t d = file[p++];
        if (d == 0) break;
        const int channel = d & 0x1F;
        if (static_cast<uint32_t>(channel) >= channels)
          return Fail(where + " has an event for channel " + std::to_string(channel) + " of a " +
                      std::to_string(channels) + "-channel song");
        if (channel <= previous) return Fail(where + " has its events out of channel order");
        previous = channel;
        const uint32_t data = ((d & 0x20) ? 2 : 0) + ((d & 0x40) ? 1 : 0) + ((d & 0x80) ? 2 : 0);
        if (!Inside(p, data)) return Fail(where + " runs past the end of the file");
        if ((d & 0x20) && file[p] > kNoteKeyOff)
          return Fail(where + " has note " + std::to_string(file[p]) + " (notes are 1 to 97)");
        p += data;
      }
    }
    return true;
  }

  bool Envelope(const std::string& name, const char* kind, uint8_t last) {
    if (last >= kMaxEnvelopePoints)
      return Fail(name + " has a " + kind + " envelope of " + std::to_string(last + 1) + " points (at most 12)");
    return true;
  }

  bool Instrument(uint32_t number, uint32_t offset, uint64_t blockBytes) {
    const std::string name = "instrument " + std::to_string(number);
    if (!Inside(offset, sizeof(MxmInstrument))) return Fail(name + " lies past the end of the file");
    MxmInstrument ins;
    std::memcpy(&ins, file + offset, sizeof ins);
    if (!Inside(uint64_t{offset} + sizeof ins, uint64_t{ins.sampleCount} * sizeof(MxmSample)))
      return Fail(name + ": its " + std::to_string(ins.sampleCount) + " sample headers run past the end of the file");
    if (!Envelope(name, "volume", ins.volLastPoint) || !Envelope(name, "panning", ins.panLastPoint)) return false;
    // Sustain and loop indices past the last point are never reached; a loop
    // end before it must lead back to a point of the envelope.
    if (ins.volLoopEnd < ins.volLastPoint && ins.volLoopStart > ins.volLastPoint)
      return Fail(name + ": its volume envelope loops to point " + std::to_string(ins.volLoopStart) +
                  " past its last point " + std::to_string(ins.volLastPoint));
    for (uint32_t k = 0; k < ins.sampleCount; ++k) {
      MxmSample smp;
      std::memcpy(&smp, file + offset + sizeof ins + k * sizeof smp, sizeof smp);
      const uint32_t addresses[3] = {Address24(smp.start), Address24(smp.loopStart), Address24(smp.end)};
      for (uint32_t a : addresses) {
        if (CardByteAddress(a, smp.mode) > blockBytes)
          return Fail(name + " sample " + std::to_string(k) + " points past the end of the sample data");
      }
    }
    return true;
  }

  bool Module() {
    if (bytes < sizeof(MxmHeader))
      return Fail("the header is cut short (" + std::to_string(bytes) + " of " +
                  std::to_string(sizeof(MxmHeader)) + " bytes)");
    MxmHeader h;
    std::memcpy(&h, file, sizeof h);
    if (std::memcmp(h.magic, "MXM\0", 4) != 0) return Fail("not an MXM module");
    if (h.songLength < 1 || h.songLength > 256)
      return Fail("song length " + std::to_string(h.songLength) + " is not 1 to 256");
    if (h.restartPosition >= h.songLength)
      return Fail("restart position " + std::to_string(h.restartPosition) + " is past the song's " +
                  std::to_string(h.songLength) + " positions");
    if (h.channelCount < 1 || h.channelCount > 32)
      return Fail(std::to_string(h.channelCount) + " channels (1 to 32)");
    if (h.instrumentCount > 128) return Fail(std::to_string(h.instrumentCount) + " instruments (at most 128)");
    const uint64_t blockBytes = uint64_t{h.sampleBytes8} + 2 * uint64_t{h.sampleWords16};
    if (!Inside(h.sampleOffset, blockBytes)) return Fail("the sample data run past the end of the file");
    if (blockBytes && h.sampleOffset < sizeof(MxmHeader)) return Fail("the sample data overlap the header");

    bool checked[256] = {};
    for (uint32_t pos = 0; pos < h.songLength; ++pos) {
      const uint8_t number = h.orders[pos];
      if (checked[number]) continue;
      checked[number] = true;
      if (!Pattern(number, h.patterns[number], h.channelCount)) return false;
    }
    for (uint32_t n = 1; n <= h.instrumentCount; ++n)
      if (!Instrument(n, h.instruments[n - 1], blockBytes)) return false;
    return true;
  }
};

}  // namespace

bool CheckModule(const uint8_t* module, uint32_t bytes, std::string& why) {
  why.clear();
  Checker c{module, bytes, why};
  if (!c.Module()) return false;
  // Loading decodes the sample block in place. A block that overlaps the
  // patterns or instruments changes them after this check, so what the player
  // will follow is checked again as it will be after decoding.
  MxmHeader h;
  std::memcpy(&h, module, sizeof h);
  if (!(h.flags & kFlagDeltaCoded)) return true;
  std::vector<uint8_t> decoded(module, module + bytes);
  decoded[offsetof(MxmHeader, flags)] = static_cast<uint8_t>(h.flags & ~kFlagDeltaCoded);
  DecodeDeltas(decoded.data() + h.sampleOffset, h.sampleBytes8, h.sampleWords16);
  Checker again{decoded.data(), bytes, why};
  return again.Module();
}

}  // namespace music
