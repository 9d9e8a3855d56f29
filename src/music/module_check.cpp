// A module is outside input. The player follows its offsets, counts, rows and
// envelope indices without looking, so everything it will follow is checked
// once here, against the file's size, before LoadModule.
#include <cstddef>
#include <cstring>

#include "music/music.h"
#include "music/mxm_format.h"

namespace music {
namespace {

// What a message names: "pattern 3", "pattern 3 row 7", "instrument 2".
struct Name {
  const char* kind;
  uint32_t number;
  int64_t row = -1;
};

// The reason of a failure, written into the caller's buffer and cut short
// there (always zero-terminated). A failure reads as false, so a check ends
// with `return Fail() << ...;`.
class Reason {
 public:
  Reason(char* out, uint32_t bytes) : out_(out), bytes_(bytes) {
    if (bytes_) out_[0] = 0;
  }
  Reason& operator<<(const char* text) {
    while (*text) Put(*text++);
    return *this;
  }
  Reason& operator<<(uint64_t n) {
    char digits[20];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n);
    while (count) Put(digits[--count]);
    return *this;
  }
  Reason& operator<<(const Name& n) {
    *this << n.kind << " " << uint64_t{n.number};
    if (n.row >= 0) *this << " row " << static_cast<uint64_t>(n.row);
    return *this;
  }
  operator bool() const { return false; }  // NOLINT: a reason is a failure

 private:
  void Put(char c) {
    if (length_ + 1 >= bytes_) return;
    out_[length_++] = c;
    out_[length_] = 0;
  }
  char* out_;
  uint32_t bytes_;
  uint32_t length_ = 0;
};

struct Checker {
  const uint8_t* file;
  uint64_t bytes;
  char* why;
  uint32_t whyBytes;
  // When set, the sample block reads as DecodeDeltas will leave it: running
  // sums through its 8-bit part, then through its 16-bit words.
  bool decoded = false;
  uint64_t blockStart = 0, bytes8 = 0, words16 = 0;
  // The running sums from the block start up to (not including) the cursors.
  uint64_t next8 = 0, next16 = 0;
  uint8_t sum8 = 0;
  uint16_t sum16 = 0;

  Reason Fail() const { return Reason(why, whyBytes); }
  // [offset, offset + size) lies inside the file.
  bool Inside(uint64_t offset, uint64_t size) const { return offset <= bytes && size <= bytes - offset; }

  uint16_t RawWord(uint64_t w) const {
    const uint64_t p = blockStart + bytes8 + 2 * w;
    return static_cast<uint16_t>(file[p] | (file[p + 1] << 8));
  }
  // The byte at p as the player will find it.
  uint8_t At(uint64_t p) {
    if (!decoded || p < blockStart || p - blockStart >= bytes8 + 2 * words16) return file[p];
    const uint64_t r = p - blockStart;
    if (r < bytes8) {
      if (r < next8) next8 = 0, sum8 = 0;  // reads go forward; a step back sums again
      for (; next8 <= r; ++next8) sum8 = static_cast<uint8_t>(sum8 + file[blockStart + next8]);
      return sum8;
    }
    const uint64_t w = (r - bytes8) / 2;
    if (w < next16) next16 = 0, sum16 = 0;
    for (; next16 <= w; ++next16) sum16 = static_cast<uint16_t>(sum16 + RawWord(next16));
    return static_cast<uint8_t>((r - bytes8) % 2 ? sum16 >> 8 : sum16);
  }
  void Copy(void* to, uint64_t offset, uint64_t size) {
    if (!decoded) {
      std::memcpy(to, file + offset, size);
      return;
    }
    auto* out = static_cast<uint8_t*>(to);
    for (uint64_t i = 0; i < size; ++i) out[i] = At(offset + i);
  }
  uint32_t Read32(uint64_t offset) {
    uint32_t v;
    Copy(&v, offset, 4);
    return v;
  }

  // Every row parses inside the file, channels below the count and rising.
  bool Pattern(uint32_t number, uint32_t offset, uint32_t channels) {
    const Name name{"pattern", number};
    if (!Inside(offset, 4)) return Fail() << name << " lies past the end of the file";
    const uint32_t rows = Read32(offset);
    if (rows == 0) return Fail() << name << " has no rows";
    uint64_t p = uint64_t{offset} + 4;
    for (uint32_t row = 0; row < rows; ++row) {
      const Name where{"pattern", number, row};
      int previous = -1;
      for (;;) {
        if (p >= bytes) return Fail() << where << " runs past the end of the file";
        const uint8_t d = At(p++);
        if (d == 0) break;
        const int channel = d & 0x1F;
        if (static_cast<uint32_t>(channel) >= channels)
          return Fail() << where << " has an event for channel " << uint64_t(channel) << " of a "
                        << uint64_t{channels} << "-channel song";
        if (channel <= previous) return Fail() << where << " has its events out of channel order";
        previous = channel;
        const uint32_t data = ((d & 0x20) ? 2 : 0) + ((d & 0x40) ? 1 : 0) + ((d & 0x80) ? 2 : 0);
        if (!Inside(p, data)) return Fail() << where << " runs past the end of the file";
        if ((d & 0x20) && At(p) > kNoteKeyOff)
          return Fail() << where << " has note " << uint64_t{At(p)} << " (notes are 1 to 97)";
        p += data;
      }
    }
    return true;
  }

  bool Envelope(const Name& name, const char* kind, uint8_t last) {
    if (last >= kMaxEnvelopePoints)
      return Fail() << name << " has a " << kind << " envelope of " << uint64_t{last} + 1u << " points (at most 12)";
    return true;
  }

  bool Instrument(uint32_t number, uint32_t offset, uint64_t blockBytes) {
    const Name name{"instrument", number};
    if (!Inside(offset, sizeof(MxmInstrument))) return Fail() << name << " lies past the end of the file";
    MxmInstrument ins;
    Copy(&ins, offset, sizeof ins);
    if (!Inside(uint64_t{offset} + sizeof ins, uint64_t{ins.sampleCount} * sizeof(MxmSample)))
      return Fail() << name << ": its " << uint64_t{ins.sampleCount} << " sample headers run past the end of the file";
    if (!Envelope(name, "volume", ins.volLastPoint) || !Envelope(name, "panning", ins.panLastPoint)) return false;
    // Sustain and loop indices past the last point are never reached; a loop
    // end before it must lead back to a point of the envelope.
    if (ins.volLoopEnd < ins.volLastPoint && ins.volLoopStart > ins.volLastPoint)
      return Fail() << name << ": its volume envelope loops to point " << uint64_t{ins.volLoopStart}
                    << " past its last point " << uint64_t{ins.volLastPoint};
    for (uint32_t k = 0; k < ins.sampleCount; ++k) {
      MxmSample smp;
      Copy(&smp, offset + sizeof ins + uint64_t{k} * sizeof smp, sizeof smp);
      const uint32_t addresses[3] = {Address24(smp.start), Address24(smp.loopStart), Address24(smp.end)};
      for (uint32_t a : addresses) {
        if (CardByteAddress(a, smp.mode) > blockBytes)
          return Fail() << name << " sample " << uint64_t{k} << " points past the end of the sample data";
      }
    }
    return true;
  }

  // The header never lies in the sample block (refused below), so it reads
  // the same before and after decoding.
  bool Module() {
    if (bytes < sizeof(MxmHeader))
      return Fail() << "the header is cut short (" << bytes << " of " << uint64_t{sizeof(MxmHeader)} << " bytes)";
    MxmHeader h;
    std::memcpy(&h, file, sizeof h);
    if (std::memcmp(h.magic, "MXM\0", 4) != 0) return Fail() << "not an MXM module";
    if (h.songLength < 1 || h.songLength > 256)
      return Fail() << "song length " << uint64_t{h.songLength} << " is not 1 to 256";
    if (h.restartPosition >= h.songLength)
      return Fail() << "restart position " << uint64_t{h.restartPosition} << " is past the song's "
                    << uint64_t{h.songLength} << " positions";
    if (h.channelCount < 1 || h.channelCount > 32)
      return Fail() << uint64_t{h.channelCount} << " channels (1 to 32)";
    if (h.instrumentCount > 128) return Fail() << uint64_t{h.instrumentCount} << " instruments (at most 128)";
    const uint64_t blockBytes = uint64_t{h.sampleBytes8} + 2 * uint64_t{h.sampleWords16};
    if (!Inside(h.sampleOffset, blockBytes)) return Fail() << "the sample data run past the end of the file";
    if (blockBytes && h.sampleOffset < sizeof(MxmHeader)) return Fail() << "the sample data overlap the header";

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

bool CheckModule(const uint8_t* module, uint32_t bytes, char* why, uint32_t whyBytes) {
  if (whyBytes) why[0] = 0;
  Checker c{module, bytes, why, whyBytes};
  if (!c.Module()) return false;
  // Loading decodes the sample block in place. A block that overlaps the
  // patterns or instruments changes them after this check, so what the player
  // will follow is checked again as it will read after decoding (the file
  // itself is left as it is).
  MxmHeader h;
  std::memcpy(&h, module, sizeof h);
  if (!(h.flags & kFlagDeltaCoded)) return true;
  Checker again{module, bytes, why, whyBytes};
  again.decoded = true;
  again.blockStart = h.sampleOffset;
  again.bytes8 = h.sampleBytes8;
  again.words16 = h.sampleWords16;
  return again.Module();
}

}  // namespace music
