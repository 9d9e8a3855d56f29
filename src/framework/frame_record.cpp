/*
 * Snapshots the frame globals, song position and picture checksum, then writes them as one JSON
 * line. The arena must be laid out before RecordFrame reads its FrameBuffer.
 */
#include "framework/frame_record.h"

#include "framework/crc32.h"
#include "framework/frame.h"
#include "framework/work_arena.h"
#include "music/music.h"

namespace framework {

namespace {
constexpr size_t kFrameBufferBytes = 320 * 240 * 2;
Crc32Form* gFrameBufferCrc = nullptr;  // the program's own form
}  // namespace

uint32_t FrameBufferCrc() {
  return (gFrameBufferCrc ? gFrameBufferCrc : Crc32Chosen)(gArena.FrameBuffer, kFrameBufferBytes);
}

void UseFrameBufferCrc(Crc32Form* crc32) { gFrameBufferCrc = crc32; }

FrameRecord RecordFrame(uint32_t frame) {
  FrameRecord r;
  r.frame = frame;
  r.crc = FrameBufferCrc();
  r.part = PartIndex;
  r.clock = LastClock;
  r.step = FrameStep;
  // A single read keeps order and row from the same moment: 0x0203 is order 2, row 3.
  const uint16_t pos = music::MusicPosition();
  r.order = pos >> 8;
  r.row = pos & 0xFF;
  return r;
}

char* PutDecimal(char* out, uint32_t value) {
  // Enough for the largest 32-bit value, 4294967295.
  char digits[10];
  int n = 0;
  // Digits arrive lowest first, 123 as 3, 2, 1, and are copied out reversed; testing last gives 0
  // its one digit.
  do digits[n++] = static_cast<char>('0' + value % 10); while (value /= 10);
  while (n) *out++ = digits[--n];
  return out;
}

size_t FormatFrameRecord(const FrameRecord& record, char* out) {
  char* p = out;
  char separator = '{';
  for (const FrameField& f : kFrameFields) {
    *p++ = separator;
    *p++ = '"';
    for (const char* k = f.key; *k; ++k) *p++ = *k;
    *p++ = '"';
    *p++ = ':';
    p = PutDecimal(p, record.*f.member);
    separator = ',';
  }
  *p++ = '}';
  *p++ = '\n';
  return static_cast<size_t>(p - out);
}

}  // namespace framework
