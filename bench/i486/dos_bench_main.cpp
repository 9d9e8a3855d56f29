// BENCH.EXE: the parts' frames (part_frames.cpp) on DOS, timed by the timer
// chip, so that a DOSBox run at a fixed cycle count tells the cycles each
// frame costs there (scripts/count-i486 --dosbox CYCLES sets it beside the
// instruction counts).
//   BENCH [/FRAMES K] PART...
// prints one line per part: "PART FRAMES PIT-COUNTS".
#include <cstdint>
#include <cstring>

#include "dos/extender.h"
#include "dos/port_io.h"
#include "framework/work_arena.h"
#include "i486/part_frames.h"

namespace {

char gLine[256];
size_t gLen = 0;

void Put(const char* s) {
  while (*s && gLen < sizeof gLine - 4) gLine[gLen++] = *s++;
}
void PutNumber(uint64_t v) {
  char digits[24];
  int n = 0;
  do digits[n++] = static_cast<char>('0' + v % 10); while (v /= 10);
  while (n) {
    const char d[2] = {digits[--n], 0};
    Put(d);
  }
}
void EndLine() {
  memcpy(gLine + gLen, "\r\n$", 4);
  dos::PrintString(gLine);
  gLen = 0;
}

// Timer counts (1,193,182 a second) since the BIOS's tick count began: channel
// 0 in mode 2 counts down from 65536 once per tick, so the latched count is
// the fraction; a wrap whose interrupt is still pending adds its tick.
uint64_t Now() {
  const uint32_t flags = dos::SaveFlags();
  dos::Cli();
  dos::outp(0x43, 0x00);
  const uint32_t lo = dos::inp(0x40);
  const uint32_t count = lo | static_cast<uint32_t>(dos::inp(0x40)) << 8;
  const uint32_t ticks = *reinterpret_cast<volatile uint32_t*>(dos::LinearPtr(0x46C));
  dos::outp(0x20, 0x0A);  // read the interrupt request register next
  const bool pending = dos::inp(0x20) & 1;
  dos::RestoreFlags(flags);
  uint64_t t = uint64_t{ticks} * 65536 + (65536 - (count ? count : 65536));
  if (pending && count >= 32768) t += 65536;
  return t;
}

uint64_t gStart = 0, gStop = 0;
uint8_t gLfb[153600];

}  // namespace

int HorizonMain() {
  char tail[128];
  strncpy(tail, dos::CommandTail(), sizeof tail - 1);
  tail[sizeof tail - 1] = 0;
  const char* words[32];
  int n = 0;
  for (char* p = strtok(tail, " \t"); p && n < 32; p = strtok(nullptr, " \t")) words[n++] = p;
  int frames = 8;
  uint32_t linear;
  if (!dos::Allocate(framework::kWorkArenaBytes, linear)) {
    Put("BENCH: no memory for the arena");
    EndLine();
    return 1;
  }
  framework::gArena = framework::LayOutWorkArena(dos::LinearPtr(linear), linear);
  bench::PrecalcForFrames();
  // Channel 0 in mode 2 at the BIOS's own rate (divisor 65536).
  dos::outp(0x43, 0x34);
  dos::outp(0x40, 0);
  dos::outp(0x40, 0);
  const bench::FrameHooks hooks{[] { gStart = Now(); }, [] { gStop = Now(); }};
  int code = 0;
  for (int i = 0; i < n; ++i) {
    if (strcmp(words[i], "/FRAMES") == 0 && i + 1 < n) {
      frames = 0;
      for (const char* d = words[++i]; *d >= '0' && *d <= '9'; ++d) frames = frames * 10 + (*d - '0');
      continue;
    }
    char name[8] = {};
    for (size_t k = 0; k < sizeof name - 1 && words[i][k]; ++k)
      name[k] = static_cast<char>(words[i][k] >= 'A' && words[i][k] <= 'Z' ? words[i][k] + 32 : words[i][k]);
    if (frames < 1 || !bench::DrawPartFrames(name, frames, hooks, gLfb)) {
      Put("BENCH: no part ");
      Put(name);
      EndLine();
      code = 1;
      break;
    }
    Put(name);
    Put(" ");
    PutNumber(static_cast<uint64_t>(frames));
    Put(" ");
    PutNumber(gStop - gStart);
    EndLine();
  }
  dos::outp(0x43, 0x36);  // mode 3 again, as the BIOS left it
  dos::outp(0x40, 0);
  dos::outp(0x40, 0);
  return code;
}
