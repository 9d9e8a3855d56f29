/*
 * Keeps the bar as a DOS string ending in '$' and redraws it in place. A tick fills the cell at
 * the shared cursor and prints the whole bar, then the BIOS puts the screen cursor back up a row.
 */
#include "framework/progress.h"

#include <cstring>

#include "platform/pc.h"
#include "platform/pc_services.h"

namespace framework {

namespace {
constexpr char kBarText[] = "    \xFE Building world [";
constexpr int kFirstCell = sizeof(kBarText) - 1;  // 22
}  // namespace

uint8_t ProgressBar[42];
uint8_t* ProgressCursor = nullptr;

void ResetProgressBar() {
  std::memcpy(ProgressBar, kBarText, kFirstCell);
  std::memset(ProgressBar + kFirstCell, 0xF9, kProgressCells);
  std::memcpy(ProgressBar + kFirstCell + kProgressCells, "]\r\n$", 4);
  ProgressCursor = ProgressBar + kFirstCell;
}

namespace {
struct InitBar {
  InitBar() { ResetProgressBar(); }
} gInitBar;
}  // namespace

void ShowProgress() {
  pc::PrintString(reinterpret_cast<const char*>(ProgressBar));
  // One row up, same column: the next print overwrites the bar.
  pc::Regs r;
  r.set_ah(0x03);
  r.ebx = 0;  // page 0
  pc::RealModeInt(0x10, r);
  const uint8_t row = r.dh(), col = r.dl();
  r = pc::Regs{};
  r.set_ah(0x02);
  r.ebx = 0;
  // DH takes the row and DL the column: row 5, column 0 gives 0x0400.
  r.set_dx(static_cast<uint16_t>(((row - 1) & 0xFF) << 8 | col));
  pc::RealModeInt(0x10, r);
}

// Valid for at most kProgressCells calls after a reset.
void ProgressTick() {
  *ProgressCursor++ = 0xFE;
  ShowProgress();
}

}  // namespace framework
