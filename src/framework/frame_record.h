// One presented frame as every frame log tells it (horizon --log-frames,
// HORIZON.EXE /LOG, the page's log), and its line of text:
//   {"frame":1,"part":6,"clock":123,"step":1,"order":0,"row":3,"crc":456}
#pragma once
#include <cstddef>
#include <cstdint>

namespace framework {

struct FrameRecord {
  uint32_t frame = 0;  // 1 for the first presented frame of the run
  uint32_t part = 0;   // PartIndex
  uint32_t clock = 0;  // LastClock, PIT counts
  uint32_t step = 0;   // FrameStep
  uint32_t order = 0;  // MusicPosition's high byte
  uint32_t row = 0;    // and its low byte
  uint32_t crc = 0;    // CRC-32 of the FrameBuffer's 153,600 bytes
};

// The line's fields in their order: its key, and the record's member. Readers
// of a log go by the same list.
struct FrameField {
  const char* key;
  uint32_t FrameRecord::*member;
};
inline constexpr FrameField kFrameFields[] = {
    {"frame", &FrameRecord::frame}, {"part", &FrameRecord::part}, {"clock", &FrameRecord::clock},
    {"step", &FrameRecord::step},   {"order", &FrameRecord::order}, {"row", &FrameRecord::row},
    {"crc", &FrameRecord::crc},
};

// The frame just presented, numbered `frame`. The check value comes first and
// the song position last, just before the part reads it again after the
// present: a timer tick between the two reads would give the part another
// position than the record (the long CRC first keeps that window small).
FrameRecord RecordFrame(uint32_t frame);

// The CRC-32 of the FrameBuffer's 153,600 bytes, by the form of Crc32Forms
// this build chooses, or the one the program gives with UseFrameBufferCrc.
uint32_t FrameBufferCrc();
// A form of Crc32 of the program's own for FrameBufferCrc (the native host's
// is zlib's); null goes back to the chosen one.
void UseFrameBufferCrc(uint32_t (*crc32)(const void* data, size_t bytes));

// Room for the longest line (129 bytes), its newline included.
inline constexpr size_t kFrameLineBytes = 160;
// The record's line, ending in a newline, into `out` (kFrameLineBytes); returns
// the bytes written (no terminating zero).
size_t FormatFrameRecord(const FrameRecord& record, char* out);

// The decimal digits of `value` at `out`; returns the end.
char* PutDecimal(char* out, uint32_t value);

}  // namespace framework
