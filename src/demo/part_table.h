// The part sequence, one row a part: what DemoMain runs, and what the hosts,
// the tools and the tests know of a part (its pacing, where its first frame
// counts from, its picture), read here rather than from the part's own code.
#pragma once
#include <cstddef>
#include <cstdint>

namespace framework {

// Where a part's first animation step counts from.
enum class PartClock : uint8_t {
  None,     // the part presents no frames
  Own,      // a clock reading the part takes as it starts
  Carried,  // LastClock as the part before left it
};

enum class PartKind : uint8_t {
  Empty,   // returns at once
  Tunnel,  // layers through the polar maps, 320x200
  Scene,   // a 3D scene over all 240 rows of FrameBuffer
  Relief,  // the lit relief, 320x200
};

using PartCall = void (*)();

struct Part {
  uint8_t index;      // PartIndex while it runs
  const char* name;
  PartKind kind;
  uint32_t divisor;   // MusicClock counts per animation step (0: no frames)
  PartClock clock;
  PartCall entry[4];  // the calls that run it, in order (the first null ends them)
};

inline constexpr size_t kPartCount = 13;
// In the order DemoMain runs them.
extern const Part kParts[kPartCount];

// The row of part `index`; null for a number that is not in the sequence.
const Part* FindPart(uint32_t index);
// Its divisor, 0 for a number that is not in the sequence.
uint32_t PartDivisor(uint32_t index);
// Its clock rule, None for a number that is not in the sequence.
PartClock PartClockRule(uint32_t index);
// The pixels of its picture in FrameBuffer: 320x240 for a scene, else 320x200.
uint32_t PartPixels(const Part& part);

// Room for the longest line of FormatPart, its newline included.
inline constexpr size_t kPartLineBytes = 80;
// The row as a line of text, "INDEX DIVISOR CLOCK KIND PIXELS NAME" and a
// newline, e.g. "8 23301 carried tunnel 64000 flower tunnel", into `out`
// (kPartLineBytes); returns the bytes written (no terminating zero).
size_t FormatPart(const Part& part, char* out);

}  // namespace framework
