#include "demo/progress.h"

#include <cstring>

#include "pc/pc.h"
#include "pc/pc_services.h"

namespace framework {

namespace {
constexpr char kBarText[] = "    \xFE Building world [";
constexpr int kFirstCell = sizeof(kBarText) - 1;  // 22
}  // namespace

// The bar as the program starts with it (ResetProgressBar writes the same).
constinit uint8_t ProgressBar[42] = {
    ' ', ' ', ' ', ' ', 0xFE, ' ', 'B', 'u', 'i', 'l', 'd', 'i', 'n', 'g', ' ', 'w', 'o', 'r', 'l', 'd', ' ', '[',
    0xF9, 0xF9, 0xF9, 0xF9, 0xF9, 0xF9, 0xF9, 0xF9, 0xF9, 0xF9, 0xF9, 0xF9, 0xF9, 0xF9, 0xF9, 0xF9,
    ']', '\r', '\n', '$'};
constinit uint8_t* ProgressCursor = ProgressBar + kFirstCell;

void ResetProgressBar() {
  std::memcpy(ProgressBar, kBarText, kFirstCell);
  std::memset(ProgressBar + kFirstCell, 0xF9, kProgressCells);
  std::memcpy(ProgressBar + kFirstCell + kProgressCells, "]\r\n$", 4);
  ProgressCursor = ProgressBar + kFirstCell;
}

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
  r.set_dx(static_cast<uint16_t>(((row - 1) & 0xFF) << 8 | col));
  pc::RealModeInt(0x10, r);
}

void ProgressTick() {
  *ProgressCursor++ = 0xFE;
  ShowProgress();
}

}  // namespace framework
