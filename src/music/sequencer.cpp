// One tick of the song: rows, pattern changes and the song loop, the note
// trigger, the command handlers, envelopes, fade-out and the card values.
#include "music/effects.h"
#include "music/player.h"
#include "pc/pc.h"

namespace music {
namespace {

// Values, not references: the record is packed.
uint32_t ChannelsOf(const PlayerState& s) {
  const uint32_t n = s.header.channelCount;
  return n < kMaxChannels ? n : kMaxChannels;
}

const MxmInstrument* InstrumentAt(uint32_t linear) {
  return reinterpret_cast<const MxmInstrument*>(pc::Ptr(linear));
}

// Steps over one packed row: description bytes up to the terminating zero.
const uint8_t* SkipRow(const uint8_t* p) {
  for (uint8_t d; (d = *p++) != 0;) {
    if (d & 0x20) p += 2;
    if (d & 0x40) p += 1;
    if (d & 0x80) p += 2;
  }
  return p;
}

// Takes the pattern of song position `order` and moves to row nextRow.
void EnterPattern(PlayerState& s) {
  const uint32_t pattern = s.header.patterns[s.header.orders[s.order & 0xFF]];
  const uint8_t* start = pc::Ptr(pattern);
  s.patternRows = reinterpret_cast<const MxmPattern*>(start)->rowCount;
  const uint8_t* p = start + sizeof(MxmPattern);
  // Rows are skipped by reading, so a break to a row past the end of this
  // pattern would read beyond it: such a break starts the pattern at its top.
  if (s.nextRow >= s.patternRows) s.row = s.nextRow = 0;
  for (; s.nextRow != 0; --s.nextRow) p = SkipRow(p);
  s.patternCursor = pattern + static_cast<uint32_t>(p - start);
}

// Reads the row at patternCursor and runs the events' row handlers.
void ReadRow(PlayerState& s) {
  const uint8_t* start = pc::Ptr(s.patternCursor);
  const uint8_t* p = start;
  const uint32_t channels = ChannelsOf(s);
  for (uint32_t c = 0; c < channels; ++c) {
    ChannelState& ch = s.channels[c];
    s.evNote = s.evInstrument = s.evVolume = s.evEffect = s.evParam = 0;
    ch.effect = 0xFF;
    const uint8_t d = *p;
    if (d == 0 || (d & 0x1F) != c) continue;
    ++p;
    if (d & 0x20) {
      s.evNote = *p++;
      s.evInstrument = *p++;
    }
    if (d & 0x40) s.evVolume = *p++;
    if (d & 0x80) {
      s.evEffect = *p++;
      s.evParam = *p++;
    }
    TriggerEvent(ch);
    ch.volCommand = static_cast<uint8_t>(s.evVolume >> 4);
    s.evVolume &= 0x0F;
    kHandlers[kRowVolume + ch.volCommand](s, ch);
    if (s.evEffect < kEffectCommands) {
      ch.effect = s.evEffect;
      kHandlers[kRowEffect + s.evEffect](s, ch);
    }
  }
  ++p;  // the row's zero byte
  s.patternCursor += static_cast<uint32_t>(p - start);
}

void AdvanceRow(PlayerState& s) {
  if (s.nextOrder == -1) {
    if (s.row < s.patternRows) {
      ReadRow(s);
      return;
    }
    s.nextOrder = static_cast<int32_t>(s.order + 1);
    s.nextRow = 0;
  }
  // Positions compare unsigned: any position outside the song restarts it.
  uint32_t p = static_cast<uint32_t>(s.nextOrder);
  if (p >= s.header.songLength) p = s.header.restartPosition;
  s.order = p;
  s.row = s.nextRow;
  s.nextOrder = -1;
  EnterPattern(s);
  ReadRow(s);
}

// Envelope level at (point, tick), on the way to the next point. A point of
// length 0 shows its own level for one tick and is passed.
uint8_t EnvelopeValue(const MxmEnvelopePoint* points, uint32_t i, uint32_t t) {
  const auto v0 = static_cast<int16_t>(points[i].value);
  const auto v1 = static_cast<int16_t>(points[i + 1].value);
  const auto length = static_cast<int16_t>(points[i].length);
  // 16-bit signed arithmetic, truncated towards zero.
  const auto product = static_cast<int16_t>((v1 - v0) * static_cast<int16_t>(t));
  const int step = length == 0 ? 0 : product / length;
  return static_cast<uint8_t>(v0 + step);
}

// Volume envelope: loop, interpolation, sustain.
uint8_t VolumeEnvelope(ChannelState& ch, const MxmInstrument* ins) {
  uint32_t i = ch.volEnvPoint;
  uint32_t t = ch.volEnvTick;
  // The loop end's own value shows for one tick, then the envelope goes on
  // one tick into the loop start's segment.
  if (t != 0 && i == ins->volLoopEnd) ch.volEnvPoint = i = ins->volLoopStart;
  if (i == ins->volLastPoint) return static_cast<uint8_t>(ins->volEnvelope[i].value);
  const uint8_t e = EnvelopeValue(ins->volEnvelope, i, t);
  if (t == 0 && ch.keyOn == 1 && i == ins->volSustainPoint) return e;
  // A segment ends once t reaches its length; a loop into a one-tick segment
  // arrives there with t already at its length and leaves it at once.
  if (++t >= ins->volEnvelope[i].length) {
    t = 0;
    ch.volEnvPoint = i + 1;
  }
  ch.volEnvTick = static_cast<uint16_t>(t);
  return e;
}

// Panning envelope: the points and the last point only (the file carries no
// sustain or loop for it). Value 32 is the centre; the swing is the room
// left on the nearer side, as trackers apply it.
uint8_t PanningWithEnvelope(ChannelState& ch, const MxmInstrument* ins) {
  uint32_t i = ch.panEnvPoint;
  uint32_t t = ch.panEnvTick;
  const uint8_t last = ins->panLastPoint;
  if (last == 0) return ch.panEff;  // a single point is no envelope
  uint8_t e;
  if (i >= last) {
    e = static_cast<uint8_t>(ins->panEnvelope[last].value);
  } else {
    e = EnvelopeValue(ins->panEnvelope, i, t);
    if (++t >= ins->panEnvelope[i].length) {
      t = 0;
      ch.panEnvPoint = i + 1;
    }
    ch.panEnvTick = static_cast<uint16_t>(t);
  }
  const int pan = ch.panEff;
  const int room = 128 - (pan > 128 ? pan - 128 : 128 - pan);
  const int result = pan + (int{e} - 32) * room / 32;
  return static_cast<uint8_t>(result < 0 ? 0 : result > 255 ? 255 : result);
}

void OutputValues(PlayerState& s, ChannelState& ch) {
  uint32_t v;
  if (ch.instrumentRecord != 0) {
    const MxmInstrument* ins = InstrumentAt(ch.instrumentRecord);
    const uint32_t a = (uint32_t{ch.volumeEff} * s.masterVolume) >> 6;
    const uint32_t b = ((a * s.globalVolume * ch.fadeout) >> 20) & 0xFF;  // 64*64*0x8000 -> 128
    if (ch.keyOn == 0) {  // takes effect from the next tick
      ch.fadeout = static_cast<uint16_t>(ch.fadeout > ins->fadeoutStep ? ch.fadeout - ins->fadeoutStep : 0);
    }
    const uint32_t e = VolumeEnvelope(ch, ins);
    v = (e * b) >> 6;
    ch.panEff = PanningWithEnvelope(ch, ins);
  } else {
    v = ch.volumeEff;
  }
  // Full values give 128; levels from the file above 64 would index past the table.
  if (v > 128) v = 128;
  ch.gusVolume = s.volumeTable[2 * v];
  ch.gusPan = static_cast<uint8_t>(ch.panEff >> 4);

  // The card's playback rate falls as voices are added; voiceCount keeps the pitch.
  uint64_t f;
  if (s.header.flags & kFlagLinearPitch) {
    f = uint64_t{PitchFactor(ch.periodEff)} * s.voiceCount / 494;
  } else if (ch.periodEff >= 100) {
    f = uint64_t{94929} * s.voiceCount / static_cast<uint32_t>(ch.periodEff);
  } else {
    f = static_cast<uint32_t>(ch.periodEff);
  }
  ch.gusFrequency = static_cast<uint16_t>(f & ~uint64_t{1});
}

}  // namespace

void TriggerEvent(ChannelState& ch) {
  PlayerState& s = Player();
  s.evPorta = (s.evEffect == 0x03 || s.evEffect == 0x05 || s.evVolume >= 0xF0) ? 1 : 0;
  s.evKeyOff = 0;
  if ((s.evEffect == 0x14 && s.evParam == 0) || s.evNote == kNoteKeyOff) {
    // A key-off note beside command 0x14 would otherwise stay a note and look
    // up a 97th entry of the 96-entry sample map.
    if (s.evNote == kNoteKeyOff) s.evNote = 0;
    s.evKeyOff = 1;
    ch.keyOn = 0;
  }
  if (s.evInstrument >= 1 && s.evInstrument <= s.header.instrumentCount) ch.instrument = s.evInstrument;
  if (ch.instrument == 0) return;

  if (s.evNote != 0) {
    if (s.evInstrument != 0) ch.keyOn = 1;
    if (s.evEffect == 0x31 && s.evParam != 0) return;  // note delay: the note is dropped
    if (s.evPorta) {
      ch.portaTarget = NotePeriod(s, s.evNote, ch.pitchOffset);
    } else {
      ch.restart = 1;
      const uint32_t record = s.header.instruments[ch.instrument - 1];
      const MxmInstrument* ins = InstrumentAt(record);
      const uint8_t number = ins->sampleMap[s.evNote - 1];
      if (number >= ins->sampleCount) return;
      const MxmSample& smp = SamplesOf(ins)[number];
      ch.active = 1;
      ch.newSample = 1;
      ch.start = Address24(smp.start);
      ch.loopStart = Address24(smp.loopStart);
      ch.end = Address24(smp.end);
      ch.mode = smp.mode;
      if (s.evInstrument != 0) {
        ch.instrumentRecord = record;
        ch.sampleVolume = smp.volume;
        ch.samplePan = smp.pan;
      }
      ch.pitchOffset = smp.pitchOffset;
      ch.period = ch.periodEff = ch.portaTarget = NotePeriod(s, s.evNote, ch.pitchOffset);
      if (s.evEffect == 0x09) {
        if (s.evParam != 0) ch.offsetMem = s.evParam;
        ch.startOffset = ch.offsetMem * 256;
      } else {
        ch.startOffset = 0;
      }
      ch.arpStep = 0;
      ch.retrigCount = 0;
    }
  }

  if (ch.keyOn == 1 && s.evInstrument != 0) {
    ch.volume = ch.volumeEff = ch.sampleVolume;
    if (!(s.header.flags & kFlagKeepPanning)) ch.pan = ch.panEff = ch.samplePan;
    ch.fadeout = 0x8000;
    ch.volEnvPoint = ch.volEnvTick = 0;
    ch.panEnvPoint = ch.panEnvTick = 0;
  }
  // A key off on an instrument without volume envelope cuts the note at once.
  if (s.evKeyOff == 1 && s.evInstrument == 0 && ch.instrumentRecord != 0 &&
      InstrumentAt(ch.instrumentRecord)->volLastPoint == 0) {
    ch.fadeout = 0;
  }
}

void SequencerTick() {
  PlayerState& s = Player();
  const uint32_t channels = ChannelsOf(s);
  s.rowStart = 0;
  for (uint32_t c = 0; c < channels; ++c) {
    ChannelState& ch = s.channels[c];
    ch.volumeEff = ch.volume;
    ch.panEff = ch.pan;
    ch.periodEff = ch.period;
  }
  s.tick = static_cast<uint8_t>(s.tick + 1);
  if (s.tick == s.speed) {
    s.tick = 0;
    if (s.patternDelay != 0) {
      --s.patternDelay;
    } else {
      s.rowStart = 1;
      ++s.row;
      AdvanceRow(s);
    }
  }
  for (uint32_t c = 0; c < channels; ++c) {
    ChannelState& ch = s.channels[c];
    // A channel without an event in this row keeps its volume column command.
    kHandlers[kTickVolume + (ch.volCommand & 15)](s, ch);
    if (ch.effect < kEffectCommands) kHandlers[kTickEffect + ch.effect](s, ch);
    OutputValues(s, ch);
  }
}

}  // namespace music
