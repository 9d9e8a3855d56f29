// Turns an XM module into the player's MXM module: header, instruments with
// envelopes, packed patterns with the player's command numbers, and the
// sample block as the image of the card's memory.
//
// Effect commands: the player numbers XM's effects 0-9 and A-Z as 0x00-0x23
// and the extended commands E0x-EFx as 0x24-0x33 with the parameter x. It
// plays only some of them; the others are left out of the MXM and counted in
// the report:
//
//   XM    player  meaning                XM    player  meaning
//   0xy   0x00    arpeggio               Kxx   0x14    key off (K00 only)
//   3xx   0x03    tone portamento        Lxx   0x15    envelope position
//   5xy   0x05    porta + volume slide   Pxy   0x19    panning slide (*)
//   6xy   0x06    vibrato + vol slide    Rxy   0x1B    multi retrigger
//   8xx   0x08    set panning            X1x   0x21    extra-fine porta up
//   9xx   0x09    sample offset          X2x   0x21    extra-fine porta down
//   Axy   0x0A    volume slide           E8x   0x2C    coarse panning
//   Cxx   0x0C    set volume             EAx   0x2E    fine volume up
//   Dxx   0x0D    pattern break          EBx   0x2F    fine volume down
//   Fxx   0x0F    speed or tempo         EDx   0x31    note delay (**)
//   Gxx   0x10    global volume          EEx   0x32    pattern delay
//   Hxy   0x11    global volume slide
//
// (*) The player's panning slide reads the nibbles the other way round from
//     XM (low nibble right, high nibble left), so the parameter is rewritten:
//     XM Px0 (right by x) -> 0x0x, XM P0y (left by y) -> 0xy0; with both set
//     XM slides right, so the low nibble is dropped.
// (**) The player drops a delayed note instead of delaying it; reported.
// 6xy keeps its volume slide; its vibrato is not played (reported).
// Not played: 1xx 2xx 4xy 7xy Bxx Txy Yxy and E0x-E7x E9x ECx EFx, K with a
// tick, X other than X1/X2; volume column Sx and Vx (vibrato) and the bytes
// without meaning (01-0F, 51-5F).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "xm/xm_module.h"

namespace xm {

constexpr uint32_t kCardMemory = 1u << 20;  // the card's sample memory, bytes
constexpr uint32_t kBank = 1u << 18;        // a 16-bit sample stays inside one 256 KB bank
constexpr uint32_t kMxmHeaderSize = 1872;

// Pitch limits of the player's slides and arpeggio (MXM header 0x028, 0x02C).
// Linear: FT2's period range 1..32000 (1/64 semitone, 4608 = C-4) in the
// player's 1/256 semitone units (0 = C-4), cut to 16 bits. Period mode: four
// times FT2's Amiga periods; below 100 the player's frequency formula fails.
constexpr int32_t kLinearLowest = 4 * 1 - 4 * 4608, kLinearHighest = 32767;
constexpr int32_t kPeriodLowest = 100, kPeriodHighest = 4 * 32000;

struct MappedEffect {
  enum Kind { kNone, kPlayed, kChanged, kDropped } kind = kNone;
  uint8_t command = 0, param = 0;  // the player's, when played or changed
  std::string what;                // report key for changed and dropped ones, e.g. "1xx portamento up"
};
MappedEffect MapEffect(uint8_t effect, uint8_t param);

// The volume column byte as the player takes it; an empty `what` when kept.
uint8_t MapVolumeColumn(uint8_t v, std::string& what);

struct ReportLine {
  std::string what;
  bool dropped = true;   // false: played, but not as XM plays it
  uint32_t count = 0;    // events in all patterns
  int order = -1, row = 0, channel = 0;  // first use in the song; order -1 = never played
  int pattern = 0;       // first pattern holding one, when order is -1
};

struct ConvertReport {
  std::vector<ReportLine> effects;  // sorted by first use
  std::vector<std::string> notes;   // other adjustments, one sentence each
  uint32_t bytes8 = 0;   // 8-bit part of the sample block, bytes
  uint32_t words16 = 0;  // 16-bit part, words
  uint32_t samples = 0;
  uint32_t patterns = 0;
  int envelopeLevel = 64;  // what full volume became (EnvelopeLevel)
  double headroomDb = 0;
};

// Where the samples go in the card's memory, as WriteMxm lays them out.
struct CardLayout {
  uint64_t bytes8 = 0;   // 8-bit part, bytes (padded)
  uint64_t words16 = 0;  // 16-bit part, words (padded)
  uint32_t samples = 0;
  // A 16-bit sample longer than one bank, where the layout stopped.
  int longInstrument = -1, longSample = -1;
  uint32_t longPoints = 0;
  uint64_t Bytes() const { return bytes8 + 2 * words16; }
  bool Fits(uint64_t memory) const { return longInstrument < 0 && Bytes() <= memory; }
};
CardLayout LayOutSamples(const Module& m);

// Headroom: the card adds its voices with no attenuation for their number,
// so several voices at XM's full volume clip where players that mix for
// listening (xmp, libopenmpt) do not. The converter scales every volume
// envelope (and the constant level of an instrument without one) so that full
// volume lies `headroomDb` below what the player would give it; envelope
// values are the one volume that no effect or slide touches. 6 dB puts
// converted modules a little below xmp's level (docs/song.md, the clip table).
constexpr double kHeadroomDb = 6;
constexpr double kMaxHeadroomDb = 24;

// The envelope value that stands for XM's full 64 with that headroom.
int EnvelopeLevel(double headroomDb);

// Builds the MXM file. Fails, with `error` in words, when the module does not
// fit the player: more than 32 channels or 128 instruments, samples beyond
// the card's memory, a 16-bit sample longer than a bank. `headroomDb` (0 to
// kMaxHeadroomDb) lowers the volume envelopes as above; 0 keeps the module's
// levels, for songs made for the card.
bool WriteMxm(const Module& m, std::vector<uint8_t>& out, ConvertReport& report, std::string& error,
              double headroomDb = 0);

// The report in lines for a console.
std::string FormatReport(const ConvertReport& r, uint64_t memory = kCardMemory);

}  // namespace xm
