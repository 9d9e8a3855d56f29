/*
 * Walks a preference list of 16-bit modes and takes the first that probes successfully, storing
 * its copy routine in PresentFrame. When none does, a message is printed and the program exits. A
 * setter therefore returns only once a candidate was taken.
 */
#include <cstddef>
#include <cstdint>

#include "pc/pc_services.h"
#include "video/present.h"
#include "video/vesa.h"

namespace video {

namespace {

// The routine must match the mode's row width; with lineDouble, 480 scan lines show 240 rows.
struct Candidate {
  uint16_t width, height;
  bool linear;
  bool lineDouble;
  void (*present)();
};

// Linear modes first: banked output assumes 64 KB window granularity.
constexpr Candidate k320x240[] = {
    {320, 240, true, false, Copy320x240Linear},  {320, 240, false, false, Copy320x240Banked},
    {320, 480, true, true, Copy320x240Linear},   {320, 480, false, true, Copy320x240Banked},
    {640, 480, true, true, Copy640x240Linear},   {640, 480, false, true, Copy640x240Banked},
};

// No 320x480 here: doubled it shows 240 rows, and the 320-wide routines copy 200 rows from offset
// 0, uncentred.
constexpr Candidate k320x200[] = {
    {320, 200, true, false, Copy320x200Linear},
    {320, 200, false, false, Copy320x200Banked},
    {640, 480, true, true, Copy640x200Linear},
    {640, 480, false, true, Copy640x200Banked},
};

[[noreturn]] void PrintAndExit(const char* line) {
  pc::PrintString(line);
  pc::Exit(0);
}

template <size_t N>
bool TryCandidates(const Candidate (&list)[N]) {
  for (const Candidate& c : list) {
    // A linear probe also test-maps the LFB, so an unmappable one falls through to its banked
    // twin.
    if (!ProbeVbeMode(c.width, c.height, 16, c.linear)) continue;
    SelectVbeMode(c.width, c.height, 16, c.linear);  // a failure here goes unnoticed
    // Must follow the mode set, which reprograms the CRTC.
    if (c.lineDouble) LineDouble();
    PresentFrame = c.present;
    return true;
  }
  return false;
}

}  // namespace

void Message320x240() {
  PrintAndExit("    \xFE VESA mode 320x240 16bit or 640x480 16bit not found... try using UniVBE!\r\n$");
}

void Message320x200() {
  PrintAndExit("    \xFE VESA mode 320x200 16bit or 640x480 16bit not found... try using UniVBE!\r\n$");
}

void SetMode320x240() {
  PresentFrame = Message320x240;
  if (!TryCandidates(k320x240)) Message320x240();
}

void SetMode320x200() {
  PresentFrame = Message320x200;
  if (!TryCandidates(k320x200)) Message320x200();
}

}  // namespace video
