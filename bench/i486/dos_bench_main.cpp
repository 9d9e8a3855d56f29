// BENCH.EXE: the parts' frames (part_frames.cpp) on DOS, timed by the timer
// chip, so that a DOSBox run at a fixed cycle count tells the cycles each
// frame costs there (scripts/count-i486 --dosbox CYCLES sets it beside the
// instruction counts).
//   BENCH [/FRAMES K] PART... [/MUSIC PART...]
// prints one line per part: "PART FRAMES PIT-COUNTS". /MUSIC starts the song
// (module.mxm from the program's archive, the card from ULTRASND) as the
// show does, so that the parts after it pay for the timer interrupt and the
// player's ticks; the part "idle" is a loop of 10 million instructions a
// frame, the plainest way to see what they take. The part "clock" (after
// /MUSIC) reads the music clock K million times in a row and prints
// "clock READINGS BACKWARD LARGEST": the readings below the one before, and
// the largest such step back in counts.
#include <cstdint>
#include <cstring>

#include "dos/extender.h"
#include "dos/port_io.h"
#include "framework/work_arena.h"
#include "i486/part_frames.h"
#include "music/music.h"
#include "pc/pc.h"
#include "pc/pc_services.h"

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
bool gMusic = false;

uint64_t Now() {
  if (gMusic) return music::MusicClock();  // the player owns channel 0 now; its clock counts the same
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

// As DemoMain starts it; false (with the console line) when it cannot.
bool StartMusic() {
  uint32_t module = 0, bytes = 0;
  const uint32_t port = music::DetectGus(pc::EnvironmentAddress());
  char why[music::kWhyBytes] = {};
  if (port == 0 || !pc::LoadFile("module.mxm", &module, &bytes) ||
      !music::CheckModule(pc::Ptr(module), bytes, why, sizeof why) ||
      !music::LoadModule(framework::gArena.linear + framework::BufferOffset(framework::Buffer::PlayerWorkArea), 65536,
                         module, port)) {
    Put("BENCH: no music: ");
    Put(port == 0 ? "no card" : why);
    EndLine();
    return false;
  }
  pc::ResetFpu();
  music::StartMusic(0);
  return true;
}

// 10,000,000 instructions: 5,000,000 rounds of dec and jnz.
void Idle(int frames) {
  gStart = Now();
  for (int f = 0; f < frames; ++f) {
    uint32_t n = 5000000;
    __asm__ volatile("1: dec %0\n\tjnz 1b" : "+r"(n)::"cc");
  }
  gStop = Now();
}

// Music clock readings back to back; each is compared with the one before.
void ClockReadings(int millions) {
  uint32_t backward = 0, largest = 0;
  uint32_t previous = music::MusicClock();
  for (int m = 0; m < millions; ++m) {
    for (int i = 0; i < 1000000; ++i) {
      const uint32_t now = music::MusicClock();
      const int32_t step = static_cast<int32_t>(now - previous);  // the clock wraps
      if (step < 0) {
        ++backward;
        if (static_cast<uint32_t>(-step) > largest) largest = static_cast<uint32_t>(-step);
      }
      previous = now;
    }
  }
  Put("clock ");
  PutNumber(uint64_t{1000000} * static_cast<uint64_t>(millions));
  Put(" ");
  PutNumber(backward);
  Put(" ");
  PutNumber(largest);
  EndLine();
}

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
    if (strcmp(words[i], "/MUSIC") == 0) {
      if (!StartMusic()) {
        code = 1;
        break;
      }
      gMusic = true;
      continue;
    }
    char name[8] = {};
    for (size_t k = 0; k < sizeof name - 1 && words[i][k]; ++k)
      name[k] = static_cast<char>(words[i][k] >= 'A' && words[i][k] <= 'Z' ? words[i][k] + 32 : words[i][k]);
    if (strcmp(name, "clock") == 0 && gMusic && frames >= 1) {
      ClockReadings(frames);
      continue;
    }
    const bool idle = strcmp(name, "idle") == 0;
    if (idle && frames >= 1) Idle(frames);
    if (frames < 1 || (!idle && !bench::DrawPartFrames(name, frames, hooks, gLfb))) {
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
    PutNumber(gMusic ? static_cast<uint32_t>(gStop - gStart) : gStop - gStart);  // the music clock wraps
    EndLine();
  }
  if (gMusic) music::StopMusic();
  dos::outp(0x43, 0x36);  // mode 3 again, as the BIOS left it
  dos::outp(0x40, 0);
  dos::outp(0x40, 0);
  return code;
}
