/*
 * Holds the demo's running order as constant data and answers questions about it by part number.
 * RunSequence walks kParts from top to bottom and makes each row's calls in turn, so a row that
 * needs another torus or video mode lists that set-up ahead of the part itself. The lookups search
 * the same rows, and FormatPart turns one row into a line of text.
 */
#include "demo/part_table.h"

#include "framework/frame_record.h"
#include "parts/parts.h"
#include "parts/relief_light.h"
#include "parts/torus_flight.h"
#include "parts/tunnel_parts.h"
#include "engine3d/torus.h"
#include "video/present.h"

namespace framework {

namespace {

void RebuildThinTorus() { engine3d::BuildTorus(1800, 201); }
// Repeats the numbers of precalculation cell 12, because part 10 has called BuildTorus with others
// in between.
void RebuildRingTorus() { engine3d::BuildTorus(1900, 2601); }

using parts::kReliefDivisor;
using parts::kStackedDivisor;
using parts::kTorusDivisor;
using parts::kTwinDivisor;
using PartClock::Carried;
using PartClock::Own;
using PartKind::Relief;
using PartKind::Scene;
using PartKind::Tunnel;

// Copies without the terminating zero and returns the place after the last character, so that
// calls can be chained.
char* Put(char* out, const char* text) {
  while (*text) *out++ = *text++;
  return out;
}

}  // namespace

// The indices have gaps (13 follows 11), so a row is found by search and not as kParts[index].
// Part 15 uses all four entries and has no null to end them. It leaves 320x240 set for part 19,
// and part 20 goes back to 320x200.
const Part kParts[kPartCount] = {
    {1, "empty part", PartKind::Empty, 0, PartClock::None, {}},
    {6, "title tunnel", Tunnel, parts::kTitleDivisor, Own, {parts::TitleTunnel}},
    {7, "word tunnel", Tunnel, parts::kWordDivisor, Own, {parts::WordTunnel}},
    {8, "flower tunnel", Tunnel, parts::kFlowerDivisor, Carried, {parts::FlowerTunnel}},
    {9, "stacked tunnel", Tunnel, kStackedDivisor, Own, {parts::StackedTunnel}},
    {10, "torus flight, thin torus", Scene, kTorusDivisor, Own, {RebuildThinTorus, parts::TorusFlight}},
    {11, "twin tunnel", Tunnel, kTwinDivisor, Own, {parts::TwinTunnel}},
    {13, "stacked tunnel", Tunnel, kStackedDivisor, Own, {parts::StackedTunnel}},
    {14, "relief light", Relief, kReliefDivisor, Carried, {parts::ReliefLight}},
    {15, "torus flight, ring torus", Scene, kTorusDivisor, Own,
     {RebuildRingTorus, video::SetMode320x200, parts::TorusFlight, video::SetMode320x240}},
    {19, "greetings", Scene, kTorusDivisor, Own, {parts::Greetings}},
    {20, "twin tunnel", Tunnel, kTwinDivisor, Own, {video::SetMode320x200, parts::TwinTunnel}},
    {21, "relief light", Relief, kReliefDivisor, Carried, {parts::ReliefLight}},
};

const Part* FindPart(uint32_t index) {
  for (const Part& part : kParts)
    if (part.index == index) return &part;
  return nullptr;
}

uint32_t PartDivisor(uint32_t index) {
  const Part* part = FindPart(index);
  return part ? part->divisor : 0;
}

PartClock PartClockRule(uint32_t index) {
  const Part* part = FindPart(index);
  return part ? part->clock : PartClock::None;
}

// Goes by the kind and not by the video mode: part 15 runs in 320x200 but, as a scene, counts 320
// * 240 = 76800 pixels.
uint32_t PartPixels(const Part& part) { return 320 * (part.kind == Scene ? 240 : 200); }

size_t FormatPart(const Part& part, char* out) {
  // The enum values index these two tables, so their order must follow PartClock and PartKind.
  static const char* const kClocks[] = {"none", "own", "carried"};
  static const char* const kKinds[] = {"empty", "tunnel", "scene", "relief"};
  char* p = PutDecimal(out, part.index);
  *p++ = ' ';
  p = PutDecimal(p, part.divisor);
  *p++ = ' ';
  p = Put(p, kClocks[static_cast<int>(part.clock)]);
  *p++ = ' ';
  p = Put(p, kKinds[static_cast<int>(part.kind)]);
  *p++ = ' ';
  p = PutDecimal(p, PartPixels(part));
  *p++ = ' ';
  p = Put(p, part.name);
  *p++ = '\n';
  return static_cast<size_t>(p - out);
}

}  // namespace framework
