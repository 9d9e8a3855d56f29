// Effect commands 0x00..0x33 and the volume column. Row handlers run when the
// event is read, tick handlers on every tick of the row, the first included;
// those marked "not on the first tick" return while rowStart is 1.
#include "music/effects.h"

#include "pc/pc.h"

namespace music {

// The 64-bit argument lets callers pass a sum that has left the 32-bit range; it is limited first,
// so the narrowing at the end cannot wrap.
int32_t ClampPeriod(const PlayerState& s, int64_t period) {
  if (period < s.header.lowestPeriod) return s.header.lowestPeriod;
  if (period > s.header.highestPeriod) return s.header.highestPeriod;
  return static_cast<int32_t>(period);
}

namespace {

inline uint8_t Hi(uint8_t p) { return static_cast<uint8_t>(p >> 4); }
inline uint8_t Lo(uint8_t p) { return static_cast<uint8_t>(p & 15); }

// Base and tick value together.
void SetVolume(ChannelState& ch, int v) {
  // The sum arrives as an int and is limited before narrowing: volume 10 less 15 is -5 and becomes
  // 0, where a bare cast would give 251.
  ch.volume = ch.volumeEff = static_cast<uint8_t>(v < 0 ? 0 : v > 64 ? 64 : v);
}
void SetPan(ChannelState& ch, int p) {
  ch.pan = ch.panEff = static_cast<uint8_t>(p < 0 ? 0 : p > 255 ? 255 : p);
}

// m with a zero high nibble slides down by m, else up by the high nibble.
int SlideValue(int value, uint8_t m) { return Hi(m) == 0 ? value - m : value + Hi(m); }

void TonePortaStep(PlayerState& s, ChannelState& ch) {
  // The slide skips the first tick, so a row of 6 ticks moves the period 5 times.
  if (s.rowStart) return;
  const int64_t period = ch.period, target = ch.portaTarget;
  if (period < target) {
    // The last step is cut to land on the target: from 1000 to 1100 at speed 64 the period goes
    // 1064, 1100, then stays. Being 64-bit, the sum cannot overflow before the comparison.
    ch.period = static_cast<int32_t>(period + ch.portaSpeed > target ? target : period + ch.portaSpeed);
  } else if (period > target) {
    ch.period = static_cast<int32_t>(period - ch.portaSpeed < target ? target : period - ch.portaSpeed);
  }
  ch.periodEff = ch.period;
}

void VolumeSlideStep(PlayerState& s, ChannelState& ch) {
  if (s.rowStart) return;
  // A memory of 0x04 takes 4 away and 0x40 adds 4. With both nibbles set the high one wins, so
  // 0x42 also adds 4.
  SetVolume(ch, SlideValue(ch.volume, ch.volSlideMem));
}

void None(PlayerState&, ChannelState&) {}

// --- effect commands, first tick ---

void ArpeggioRow(PlayerState& s, ChannelState& ch) {
  // A zero parameter means no arpeggio. 0xFF lies above the last command number, so the tick
  // handler is not looked up for this row.
  if (s.evParam == 0) ch.effect = 0xFF;
  ch.arpOffsets[0] = 0;
  ch.arpOffsets[1] = Hi(s.evParam);
  ch.arpOffsets[2] = Lo(s.evParam);
}
void TonePortaRow(PlayerState& s, ChannelState& ch) {
  // Zero keeps the earlier speed. The volume column's portamento writes the same field, so either
  // form can continue the other's slide.
  if (s.evParam != 0) ch.portaSpeed = 16 * s.evParam;
}
void VolumeSlideRow(PlayerState& s, ChannelState& ch) {  // 0x05, 0x06, 0x0A
  // One memory serves all three commands: a 0x05 with parameter zero goes on with the slide an
  // earlier 0x0A set.
  if (s.evParam != 0) ch.volSlideMem = s.evParam;
}
void SetPanningRow(PlayerState& s, ChannelState& ch) { SetPan(ch, s.evParam); }
void SetVolumeRow(PlayerState& s, ChannelState& ch) { SetVolume(ch, s.evParam); }
void PatternBreakRow(PlayerState& s, ChannelState&) {
  // The first break of a row fixes the position, the last the row.
  if (s.nextOrder == -1) s.nextOrder = static_cast<int32_t>(s.order + 1);
  // The nibbles are read as decimal digits: 0x23 is row 23. Nibbles above 9 are not refused, so
  // 0x1F gives 25 and 0xFF gives 165.
  s.nextRow = 10u * Hi(s.evParam) + Lo(s.evParam);
}
void SpeedTempoRow(PlayerState& s, ChannelState&) {
  // 0x1F is still a speed and 0x20 the first tempo. Zero changes neither, which also keeps it out
  // of the division.
  if (s.evParam >= 0x20) s.tickCounts = kTickCountsBase / s.evParam;
  else if (s.evParam != 0) s.speed = s.evParam;
}
void GlobalVolumeRow(PlayerState& s, ChannelState&) {
  s.globalVolume = s.evParam > 64 ? 64 : s.evParam;
}
void GlobalSlideRow(PlayerState& s, ChannelState& ch) {
  // The memory belongs to the channel but the volume to the whole song, so two channels running
  // 0x11 both move it in the same tick.
  if (s.evParam != 0) ch.globalSlideMem = s.evParam;
}

// Walks an envelope from point 0 by `ticks`, stopping at its last point.
void EnvelopeWalk(const MxmEnvelopePoint* points, uint8_t last, uint32_t ticks, uint32_t& point,
                  uint16_t& tick) {
  uint32_t t = ticks, i = 0;
  // With lengths 10 and 20, 15 ticks end at point 1, tick 5, and exactly 10 at point 1, tick 0.
  // Points of length zero are passed over. CheckModule holds the last index below
  // kMaxEnvelopePoints, which keeps this walk inside the array.
  while (i != last && t >= points[i].length) {
    t -= points[i].length;
    ++i;
  }
  if (i == last) t = 0;
  point = i;
  tick = static_cast<uint16_t>(t);
}
void EnvelopePositionRow(PlayerState& s, ChannelState& ch) {
  // Zero means the channel has no instrument, so there is no envelope to walk and the positions
  // stay as they are.
  if (ch.instrumentRecord == 0) return;
  const auto* ins = reinterpret_cast<const MxmInstrument*>(pc::Ptr(ch.instrumentRecord));
  uint32_t point;
  uint16_t tick;
  EnvelopeWalk(ins->volEnvelope, ins->volLastPoint, s.evParam, point, tick);
  ch.volEnvPoint = point;
  ch.volEnvTick = tick;
  EnvelopeWalk(ins->panEnvelope, ins->panLastPoint, s.evParam, point, tick);
  ch.panEnvPoint = point;
  ch.panEnvTick = tick;
}
void PanSlideRow(PlayerState& s, ChannelState& ch) {
  if (s.evParam != 0) ch.panSlideMem = s.evParam;
}
void RetrigRow(PlayerState& s, ChannelState& ch) {
  // Zero leaves the interval, the volume action and the running count alone, so a retrigger
  // carries on across rows.
  if (s.evParam == 0) return;
  ch.retrigInterval = Lo(s.evParam);
  ch.retrigVolume = Hi(s.evParam);
  ch.retrigCount = 0;
}
void ExtraFineSlideRow(PlayerState& s, ChannelState& ch) {
  const uint8_t x = Hi(s.evParam), y = Lo(s.evParam);
  if (x == 1) {
    // Up and down have separate memories, and a zero low nibble repeats that direction's last
    // value: 0x15 lowers the period by 20, and a later 0x10 does so again.
    if (y != 0) ch.xfineUpMem = y;
    ch.period = ClampPeriod(s, int64_t{ch.period} - 4 * ch.xfineUpMem);
  } else if (x == 2) {
    if (y != 0) ch.xfineDownMem = y;
    ch.period = ClampPeriod(s, int64_t{ch.period} + 4 * ch.xfineDownMem);
  } else {
    return;
  }
  ch.periodEff = ch.period;
}
void CoarsePanRow(PlayerState& s, ChannelState& ch) {
  // For parameters up to 0x0F this doubles the nibble, spreading 0..15 over 0..255: 0x0A becomes
  // 0xAA, or 170, the same as the volume column's 17 * 10.
  SetPan(ch, static_cast<uint8_t>((s.evParam << 4) | s.evParam));
}
void FineVolumeUpRow(PlayerState& s, ChannelState& ch) {
  if (s.evParam != 0) ch.fineUpMem = s.evParam;
  SetVolume(ch, ch.volume + ch.fineUpMem);
}
void FineVolumeDownRow(PlayerState& s, ChannelState& ch) {
  if (s.evParam != 0) ch.fineDownMem = s.evParam;
  SetVolume(ch, ch.volume - ch.fineDownMem);
}
void PatternDelayRow(PlayerState& s, ChannelState&) { s.patternDelay = s.evParam; }

// --- effect commands, every tick ---

void ArpeggioTick(PlayerState& s, ChannelState& ch) {
  const uint8_t k = ch.arpOffsets[ch.arpStep % 3];
  if (s.header.flags & kFlagLinearPitch) {
    // The offset is taken from periodEff and the base period is left alone. periodEff must
    // therefore hold the base again before each tick, or successive offsets would add up. One
    // semitone is 256 units here.
    ch.periodEff = ClampPeriod(s, int64_t{ch.periodEff} - 256 * k);
  } else {
    // The table entry is a factor scaled by 32768, hence the shift by 15; the product is formed in
    // 64 bits so that it cannot overflow.
    ch.periodEff = ClampPeriod(s, (int64_t{ch.periodEff} * kPitchTable[2][k & 15]) >> 15);
  }
  // ArpeggioRow does not reset the step, so the cycle of three runs on from one row into the next.
  ch.arpStep = static_cast<uint8_t>((ch.arpStep + 1) % 3);
}
void TonePortaVolumeSlideTick(PlayerState& s, ChannelState& ch) {
  TonePortaStep(s, ch);
  VolumeSlideStep(s, ch);
}
void GlobalSlideTick(PlayerState& s, ChannelState& ch) {
  if (s.rowStart) return;
  const int g = SlideValue(s.globalVolume, ch.globalSlideMem);
  s.globalVolume = static_cast<uint8_t>(g < 0 ? 0 : g > 64 ? 64 : g);
}
void PanSlideTick(PlayerState& s, ChannelState& ch) {
  if (s.rowStart) return;
  const uint8_t m = ch.panSlideMem;
  // The sense is the reverse of SlideValue: 0x04 adds 4 to the pan, and 0x40 takes 4 away.
  SetPan(ch, Hi(m) == 0 ? ch.pan + m : ch.pan - Hi(m));
}
void RetrigTick(PlayerState&, ChannelState& ch) {
  // The count is compared before it is raised, and the first tick counts too: with interval 3,
  // three calls count up and the fourth retriggers. Interval 0 retriggers on every call.
  if (ch.retrigCount != ch.retrigInterval) {
    ch.retrigCount = static_cast<uint8_t>(ch.retrigCount + 1);
    return;
  }
  ch.retrigCount = 0;
  // Any value but -1 makes UpdateVoices set the voice's address and start it, after which it puts
  // -1 back.
  ch.startOffset = 0;  // again from the sample's start, without a ramp
  static constexpr int8_t kStep[16] = {0, -1, -2, -4, -8, -16, 0, 0, 0, 1, 2, 4, 8, 16, 0, 0};
  const int v = ch.volume;
  switch (ch.retrigVolume) {
    // Volume 64 gives (64 + 16) / 2 = 40. Integer division rounds down, so 10 gives 6.
    case 6: SetVolume(ch, (v + v / 4) / 2); break;  // about 5/8
    case 7: SetVolume(ch, v / 2); break;
    case 14: SetVolume(ch, v + v / 2); break;
    case 15: SetVolume(ch, 2 * v); break;
    default: SetVolume(ch, v + kStep[ch.retrigVolume & 15]); break;
  }
}

// --- volume column, first tick ---

void VolSetRow(PlayerState& s, ChannelState& ch) {  // 1..4: the byte minus 0x10
  // Byte 0x35 gives 16 * 2 + 5 = 37. Nibble 4 reaches only 63, so full volume needs VolFullRow.
  SetVolume(ch, 16 * (ch.volCommand - 1) + s.evVolume);
}
void VolFullRow(PlayerState&, ChannelState& ch) { SetVolume(ch, 64); }
// Zero is stored as well: unlike the effect commands' slides, these have no memory, and a zero
// parameter stands still.
void VolColParamRow(PlayerState& s, ChannelState& ch) { ch.volColParam = s.evVolume; }  // 6, 7, D, E
void VolFineDownRow(PlayerState& s, ChannelState& ch) { SetVolume(ch, ch.volume - s.evVolume); }
void VolFineUpRow(PlayerState& s, ChannelState& ch) { SetVolume(ch, ch.volume + s.evVolume); }
void VolPanRow(PlayerState& s, ChannelState& ch) { SetPan(ch, 17 * s.evVolume); }
void VolPortaRow(PlayerState& s, ChannelState& ch) {
  // One unit here equals 16 of command 0x03: 2 gives 512, as does 0x03 with 0x20.
  if (s.evVolume != 0) ch.portaSpeed = 256 * s.evVolume;
}

// --- volume column, every tick ---

void VolSlideDownTick(PlayerState& s, ChannelState& ch) {
  if (!s.rowStart) SetVolume(ch, ch.volume - ch.volColParam);
}
void VolSlideUpTick(PlayerState& s, ChannelState& ch) {
  if (!s.rowStart) SetVolume(ch, ch.volume + ch.volColParam);
}
void VolPanLeftTick(PlayerState& s, ChannelState& ch) {
  if (!s.rowStart) SetPan(ch, ch.pan - ch.volColParam);
}
void VolPanRightTick(PlayerState& s, ChannelState& ch) {
  if (!s.rowStart) SetPan(ch, ch.pan + ch.volColParam);
}

constexpr std::array<Handler, kHandlerCount> MakeTable() {
  std::array<Handler, kHandlerCount> t{};
  // Value-initialised entries are null pointers. Filling them with None lets a caller invoke any
  // entry without a test.
  for (auto& h : t) h = None;
  Handler* row = t.data() + kRowEffect;
  Handler* tick = t.data() + kTickEffect;
  row[0x00] = ArpeggioRow;        tick[0x00] = ArpeggioTick;
  row[0x03] = TonePortaRow;       tick[0x03] = TonePortaStep;
  row[0x05] = VolumeSlideRow;     tick[0x05] = TonePortaVolumeSlideTick;
  // 0x06 (vibrato and volume slide in trackers' terms): no vibrato here, but
  // the volume slides as with 0x05 and 0x0A.
  row[0x06] = VolumeSlideRow;     tick[0x06] = VolumeSlideStep;
  row[0x08] = SetPanningRow;
  row[0x0A] = VolumeSlideRow;     tick[0x0A] = VolumeSlideStep;
  row[0x0C] = SetVolumeRow;
  row[0x0D] = PatternBreakRow;
  row[0x0F] = SpeedTempoRow;
  row[0x10] = GlobalVolumeRow;
  row[0x11] = GlobalSlideRow;     tick[0x11] = GlobalSlideTick;
  row[0x15] = EnvelopePositionRow;
  row[0x19] = PanSlideRow;        tick[0x19] = PanSlideTick;
  row[0x1B] = RetrigRow;          tick[0x1B] = RetrigTick;
  row[0x21] = ExtraFineSlideRow;
  row[0x2C] = CoarsePanRow;
  row[0x2E] = FineVolumeUpRow;
  row[0x2F] = FineVolumeDownRow;
  row[0x32] = PatternDelayRow;
  // 0x09 sample offset, 0x14 key off and 0x31 note delay act in TriggerEvent.

  Handler* vrow = t.data() + kRowVolume;
  // The volume sections are indexed by the high nibble, so the direction of a slide comes from
  // which tick handler is entered here, while the first-tick handler is shared.
  Handler* vtick = t.data() + kTickVolume;
  for (int h = 1; h <= 4; ++h) vrow[h] = VolSetRow;
  vrow[0x5] = VolFullRow;
  vrow[0x6] = VolColParamRow;     vtick[0x6] = VolSlideDownTick;
  vrow[0x7] = VolColParamRow;     vtick[0x7] = VolSlideUpTick;
  vrow[0x8] = VolFineDownRow;
  vrow[0x9] = VolFineUpRow;
  vrow[0xC] = VolPanRow;
  vrow[0xD] = VolColParamRow;     vtick[0xD] = VolPanLeftTick;
  vrow[0xE] = VolColParamRow;     vtick[0xE] = VolPanRightTick;
  vrow[0xF] = VolPortaRow;        vtick[0xF] = TonePortaStep;
  return t;
}
}  // namespace

// The extern declaration in effects.h gives this const table external linkage. Its initialiser is
// a constant expression, so the table is ready before any dynamic initialisation runs.
const std::array<Handler, kHandlerCount> kHandlers = MakeTable();

}  // namespace music
