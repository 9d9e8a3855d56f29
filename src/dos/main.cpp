// HORIZON.EXE: the demo on a real DOS PC, with the checking aids of the
// native program:
//   /LOG FILE      one JSON line per presented frame, as horizon --log-frames
//   /ESC SECONDS   Escape held from that point of music time
//   /ARENA FILE    the WorkArena right after the precalculation
#include <cstring>

#include "demo/demo_main.h"
#include "dos/extender.h"
#include "framework/crc32.h"
#include "framework/frame.h"
#include "framework/frame_record.h"
#include "framework/work_arena.h"
#include "music/music.h"
#include "parts/relief_light.h"
#include "precalc/layer_sums.h"
#include "video/present.h"

namespace {

constexpr uint32_t kClockRate = 1193182;

const char kUsage[] =
    "usage: HORIZON [/LOG FILE] [/ESC SECONDS] [/ARENA FILE]\r\n"
    "  /LOG FILE      one JSON line per presented frame: frame, part, clock, step,\r\n"
    "                 order, row and crc (CRC-32 of the FrameBuffer)\r\n"
    "  /ESC SECONDS   hold Escape from that point of music time\r\n"
    "  /ARENA FILE    the WorkArena (12999999 bytes) right after the precalculation\r\n"
    "Escape ends the show at any frame.\r\n$";

struct Options {
  const char* log = nullptr;
  const char* arena = nullptr;
  bool escape = false;
  uint32_t escapeAt = 0;  // music clock
} gOptions;

char gTail[128];

// The frame log: lines gathered in memory and written in large pieces, so
// that logging keeps out of the frames' timing.
int gLogFile = -1;
uint8_t* gLogBuffer = nullptr;
uint32_t gLogBytes = 0, gLogUsed = 0;
uint32_t gFrames = 0;
bool gLogFailed = false, gArenaFailed = false, gArenaWritten = false;

void Print(const char* a, const char* b = "", const char* c = "") {
  char line[200];
  size_t n = 0;
  const char* parts[] = {a, b, c};
  for (const char* s : parts)
    for (; *s && n < sizeof line - 4; ++s) line[n++] = *s == '$' ? '?' : *s;
  memcpy(line + n, "\r\n$", 4);
  dos::PrintString(line);
}

void FlushLog() {
  if (gLogUsed && dos::WriteFile(gLogFile, gLogBuffer, gLogUsed) != static_cast<int32_t>(gLogUsed))
    gLogFailed = true;
  gLogUsed = 0;
}

void OnPresent() {
  if (gLogFile < 0) return;
  if (!gLogBuffer) {
    // Taken at the first frame, after the tables (OnPrecalcDone).
    static uint8_t fallback[4096];
    uint32_t linear;
    for (uint32_t bytes = 8u << 20; bytes >= (64u << 10); bytes /= 2) {
      if (dos::Allocate(bytes, linear)) {
        gLogBuffer = dos::LinearPtr(linear);
        gLogBytes = bytes;
        break;
      }
    }
    if (!gLogBuffer) gLogBuffer = fallback, gLogBytes = sizeof fallback;
  }
  if (gLogBytes - gLogUsed < framework::kFrameLineBytes) FlushLog();
  const framework::FrameRecord record = framework::RecordFrame(++gFrames);
  char* const line = reinterpret_cast<char*>(gLogBuffer + gLogUsed);
  gLogUsed += static_cast<uint32_t>(framework::FormatFrameRecord(record, line));
}

// After every present: the key changes held back for this frame, then the log line.
void OnPresentFrame() {
  dos::FrameShown();
  OnPresent();
}

void OnRetrace() {
  // /ESC: Escape goes down once the parts run and the clock has reached the time.
  if (gOptions.escape && framework::PartIndex != 0 && framework::KeyStates &&
      static_cast<int32_t>(framework::LastClock) >= static_cast<int32_t>(gOptions.escapeAt)) {
    framework::KeyStates[1] = 1;
    framework::KeyStates[0] = 1;
  }
}

void OnPrecalcDone() {
  // After the demo's own memory, the tables of faster forms where the PC has
  // the memory: the CRC's wide tables first for /LOG (every frame pays the
  // CRC; without them it takes 2.4 times the instructions), then the relief's
  // sum tables from the texture and light map just made (without them its
  // shading takes 4.3 times the instructions).
  uint32_t linear;
  if (gLogFile >= 0 && dos::Allocate(framework::kCrc32WideTableBytes, linear))
    framework::UseCrc32WideTables(dos::LinearPtr(linear));
  if (dos::Allocate(parts::kReliefSumTableBytes, linear)) parts::UseReliefSumTables(dos::LinearPtr(linear));
  // The marble layers' sum tables (the flower's and the torus flight's
  // added layers in half the instructions).
  if (dos::Allocate(precalc::kLayerSumTableBytes, linear)) precalc::UseLayerSumTables(dos::LinearPtr(linear));
  if (!gOptions.arena) return;
  const int h = dos::CreateFile(gOptions.arena);
  gArenaFailed = h < 0 || dos::WriteFile(h, framework::gArena.base, framework::kWorkArenaBytes) !=
                              static_cast<int32_t>(framework::kWorkArenaBytes);
  if (h >= 0) dos::CloseFile(h);
  if (gArenaFailed) dos::DeleteFile(gOptions.arena);
  gArenaWritten = !gArenaFailed;
}

// As the native program: only a run whose show ran keeps its files; the
// out-of-memory and no-card lines, a missing file or an exception leave none.
int OnExit(int code) {
  const bool showRan = code == 0 && framework::PartIndex != 0;
  if (gLogFile >= 0) {
    FlushLog();
    dos::CloseFile(gLogFile);
    gLogFile = -1;
    if (gLogFailed) {
      Print("HORIZON: could not write the frame log ", gOptions.log);
      if (code == 0) code = 2;
    }
    if (!showRan) dos::DeleteFile(gOptions.log);
  }
  if (gArenaFailed) {
    Print("HORIZON: could not write the arena dump ", gOptions.arena);
    if (code == 0) code = 2;
  } else if (gArenaWritten && !showRan) {
    dos::DeleteFile(gOptions.arena);
  }
  return code;
}

// Seconds with an optional fraction ("40", "12.5") as music clock counts.
bool ParseSeconds(const char* s, uint32_t& clock) {
  uint64_t whole = 0, frac = 0, scale = 1;
  bool digits = false, point = false;
  for (; *s; ++s) {
    if (*s == '.' && !point) {
      point = true;
    } else if (*s >= '0' && *s <= '9') {
      digits = true;
      if (point) {
        if (scale < 1000000) frac = frac * 10 + static_cast<uint64_t>(*s - '0'), scale *= 10;
      } else {
        whole = whole * 10 + static_cast<uint64_t>(*s - '0');
        if (whole > 3600) return false;
      }
    } else {
      return false;
    }
  }
  if (!digits) return false;
  clock = static_cast<uint32_t>(whole * kClockRate + (frac * kClockRate + scale / 2) / scale);
  return true;
}

bool Same(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    const char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
    if (x != *b) return false;
  }
  return *a == *b;
}

// Returns 0 to run, or an exit code.
int ParseCommandLine() {
  strncpy(gTail, dos::CommandTail(), sizeof gTail - 1);
  char* words[16];
  int n = 0;
  for (char* p = gTail; *p && n < 16;) {
    while (*p == ' ' || *p == '\t' || *p == '\r') *p++ = 0;
    if (!*p) break;
    words[n++] = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r') ++p;
  }
  for (int i = 0; i < n; ++i) {
    const char* w = words[i];
    if (Same(w, "/?") || Same(w, "/H") || Same(w, "/HELP")) {
      dos::PrintString(kUsage);
      return -1;
    }
    const bool takesValue = Same(w, "/LOG") || Same(w, "/ESC") || Same(w, "/ARENA");
    if (!takesValue) {
      Print("HORIZON: unknown option ", w, " (HORIZON /? lists the options)");
      return 2;
    }
    if (i + 1 >= n) {
      Print("HORIZON: ", w, " needs a value (HORIZON /? lists the options)");
      return 2;
    }
    const char* value = words[++i];
    if (Same(w, "/LOG")) {
      gOptions.log = value;
    } else if (Same(w, "/ARENA")) {
      gOptions.arena = value;
    } else if (!ParseSeconds(value, gOptions.escapeAt)) {
      Print("HORIZON: /ESC takes seconds of music time, not ", value);
      return 2;
    } else {
      gOptions.escape = true;
    }
  }
  return 0;
}

}  // namespace

int HorizonMain() {
  const int parsed = ParseCommandLine();
  if (parsed) return parsed < 0 ? 0 : parsed;
  if (gOptions.log) {
    gLogFile = dos::CreateFile(gOptions.log);
    if (gLogFile < 0) {
      Print("HORIZON: cannot write the frame log ", gOptions.log);
      return 2;
    }
  }
  dos::ExitHook = OnExit;
  dos::RetraceHook = OnRetrace;
  video::PresentObserver = OnPresentFrame;
  framework::AfterPrecalc = OnPrecalcDone;
  framework::DemoMain();
}
