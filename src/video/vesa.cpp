#include "video/vesa.h"

#include <cstring>
#include "pc/pc.h"
#include "pc/pc_services.h"
#include "video/present.h"

namespace video {

uint8_t VbeControllerInfo[256];
uint8_t VbeModeInfo[256];
VbeModeEntry VbeModeTable[kMaxVbeModes];
uint8_t VbeModeCount = 0;
void (*SetBank)(uint16_t bank) = SetBankRealMode;
pc::FarPtr VbeWindowFunction;
uint32_t LfbAddress = 0;
bool LfbMapped = false;

namespace {

// Controller block offsets (VBE 00h).
constexpr int kCiModeListOff = 0x0E, kCiModeListSeg = 0x10, kCiTotalMemory = 0x12;
// Mode block offsets (VBE 01h).
constexpr int kMiAttributes = 0x00, kMiWidth = 0x12, kMiHeight = 0x14, kMiBitsPerPixel = 0x19, kMiRedSize = 0x1F,
              kMiGreenSize = 0x21, kMiBlueSize = 0x23, kMiLfbAddress = 0x28;
constexpr uint16_t kModeListEnd = 0xFFFF;

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Dword(const uint8_t* p) { return Word(p) | (uint32_t{Word(p + 2)} << 16); }

// The conventional-memory buffers the BIOS fills, taken from the program
// image below 1 MB at the first call: the controller block, then the mode block.
constexpr uint32_t kControllerBlock = 0, kModeBlock = 256;
uint32_t gLowBuffer = 0;

uint32_t LowBufferAddress() {
  if (gLowBuffer == 0) gLowBuffer = pc::LowBuffer(512);
  return gLowBuffer;
}

bool SignatureRead() { return Dword(VbeControllerInfo) != 0; }

// A VBE call has worked only when AX = 004Fh: AL = 4Fh says the BIOS knows
// the function, AH = 00h that it did it. A VBE 1.2 BIOS may know 4F0Ah yet
// answer 014Fh with ES:DI = 0000:0000, which is no table.
bool VbeSucceeded(const pc::Regs& r) { return r.ax() == 0x004F; }

// One VBE call with ES:DI at a low buffer; the 256 bytes it holds afterwards
// are copied to `block`. Returns whether the call succeeded.
bool VbeCallWithBlock(pc::Regs& r, uint32_t which, uint8_t* block) {
  const uint32_t low = LowBufferAddress() + which;
  r.es = static_cast<uint16_t>(low >> 4);
  r.set_di(static_cast<uint16_t>(low & 0xF));
  pc::RealModeInt(0x10, r);
  std::memcpy(block, pc::Ptr(low), 256);
  return VbeSucceeded(r);
}

bool ModeInformation(uint16_t mode) {
  pc::Regs r;
  r.set_ax(0x4F01);
  r.set_cx(mode);
  return VbeCallWithBlock(r, kModeBlock, VbeModeInfo);
}

uint32_t TotalMemoryBytes() { return uint32_t{Word(VbeControllerInfo + kCiTotalMemory)} * 65536; }

void ReleaseLfb() {
  if (!LfbMapped) return;
  pc::ReleaseMapping(LfbAddress);
  LfbMapped = false;
}

// VbeInit's last choice, the bank switch: the protected-mode window
// function, when it can be called in place (no memory areas to map first).
void ChooseSetBank() {
  SetBank = SetBankRealMode;
  pc::Regs r;
  r.set_ax(0x4F0A);
  r.ebx = 0;
  pc::RealModeInt(0x10, r);
  if (!VbeSucceeded(r)) return;
  const uint32_t table = pc::RealToLinear(r.es, r.di());
  const uint8_t* t = pc::PtrChecked(table, 8);
  if (!t) return;
  const uint16_t listOffset = Word(t + 6);
  if (listOffset != 0) {
    // Ports up to 0FFFFh, then memory entries up to 0FFFFh; an empty memory
    // part means the function needs nothing mapped.
    uint32_t at = table + listOffset;
    for (int ports = 0;; ++ports, at += 2) {
      const uint8_t* p = pc::PtrChecked(at, 2);
      if (!p || ports > 1024) return;  // no end to the list: keep the real-mode route
      if (Word(p) == 0xFFFF) break;
    }
    const uint8_t* memory = pc::PtrChecked(at + 2, 2);
    if (!memory || Word(memory) != 0xFFFF) return;
  }
  VbeWindowFunction = pc::CodeAt(table + Word(t + 0));
  SetBank = SetBankWindowFunction;
}

}  // namespace

void SetBankRealMode(uint16_t bank) {
  pc::Regs r;
  r.set_ax(0x4F05);
  r.ebx = 0;  // BH = 0 set window, BL = 0 window A
  r.set_dx(bank);
  pc::RealModeInt(0x10, r);
}

void SetBankWindowFunction(uint16_t bank) {
  pc::Regs r;
  r.ebx = 0;
  r.set_dx(bank);
  pc::CallFar(VbeWindowFunction, r);
}

void ResetVesa() {
  std::memset(VbeControllerInfo, 0, sizeof VbeControllerInfo);
  std::memset(VbeModeInfo, 0, sizeof VbeModeInfo);
  std::memset(VbeModeTable, 0, sizeof VbeModeTable);
  VbeModeCount = 0;
  SetBank = SetBankRealMode;
  VbeWindowFunction = {};
  LfbAddress = 0;
  LfbMapped = false;
  gLowBuffer = 0;
  PresentFrame = Message320x240;
}

bool VbeInit() {
  pc::Regs r;
  r.set_ax(0x4F00);
  const bool answered = VbeCallWithBlock(r, kControllerBlock, VbeControllerInfo);
  if (!answered || (std::memcmp(VbeControllerInfo, "VESA", 4) != 0 && std::memcmp(VbeControllerInfo, "VBE2", 4) != 0))
    return false;

  VbeModeCount = 0;
  const uint16_t listOff = Word(VbeControllerInfo + kCiModeListOff);
  const uint16_t listSeg = Word(VbeControllerInfo + kCiModeListSeg);
  for (int i = 0; i < kMaxVbeModes; ++i) {
    const uint8_t* p =
        pc::PtrChecked(pc::RealToLinear(listSeg, static_cast<uint16_t>(listOff + 2 * i)), 2);
    if (!p) break;  // a list pointer outside memory reads as its end
    const uint16_t mode = Word(p);
    if (mode == kModeListEnd) break;
    if (!ModeInformation(mode)) return false;  // keeps the entries stored so far
    VbeModeEntry& e = VbeModeTable[VbeModeCount++];
    e.mode = mode;
    e.width = Word(VbeModeInfo + kMiWidth);
    e.height = Word(VbeModeInfo + kMiHeight);
    const int masks = VbeModeInfo[kMiRedSize] + VbeModeInfo[kMiGreenSize] + VbeModeInfo[kMiBlueSize];
    e.depth = static_cast<uint8_t>(masks != 0 ? masks : VbeModeInfo[kMiBitsPerPixel]);
  }

  ChooseSetBank();
  return true;
}

uint16_t FindVbeMode(uint16_t width, uint16_t height, uint8_t depth, bool linear) {
  for (int i = 0; i < VbeModeCount; ++i) {
    const VbeModeEntry& e = VbeModeTable[i];
    if (e.width == width && e.height == height && e.depth == depth)
      return linear ? static_cast<uint16_t>(e.mode | kLinearBit) : e.mode;
  }
  return kNoMode;
}

bool SetVbeMode(uint16_t mode) {
  if (!SignatureRead()) VbeInit();
  if (!ModeInformation(mode) || !(Word(VbeModeInfo + kMiAttributes) & 1)) return false;
  if (mode & kLinearBit) {
    ReleaseLfb();
    const uint32_t physical = Dword(VbeModeInfo + kMiLfbAddress);
    if (physical == 0) return false;
    uint32_t address = 0;
    if (!pc::MapPhysical(physical, TotalMemoryBytes(), &address)) return false;
    LfbAddress = address;
    LfbMapped = true;
  }
  pc::Regs r;
  r.set_ax(0x4F02);
  r.set_bx(mode);  // bit 15 clear: the BIOS clears video memory
  pc::RealModeInt(0x10, r);
  if (!VbeSucceeded(r)) return false;
  r = pc::Regs{};
  r.set_ax(0x4F03);
  pc::RealModeInt(0x10, r);
  return VbeSucceeded(r) && r.bx() == mode;
}

bool ProbeVbeMode(uint16_t width, uint16_t height, uint8_t depth, bool linear) {
  if (!SignatureRead()) VbeInit();
  const uint16_t mode = FindVbeMode(width, height, depth, linear);
  if (mode == kNoMode) return false;
  if (!linear) return true;
  if (!ModeInformation(mode)) return false;
  ReleaseLfb();
  const uint32_t physical = Dword(VbeModeInfo + kMiLfbAddress);
  if (physical == 0) return false;
  uint32_t address = 0;
  if (!pc::MapPhysical(physical, TotalMemoryBytes(), &address)) return false;
  pc::ReleaseMapping(address);
  return true;
}

bool SelectVbeMode(uint16_t width, uint16_t height, uint8_t depth, bool linear) {
  if (!SignatureRead()) VbeInit();
  const uint16_t mode = FindVbeMode(width, height, depth, linear);
  if (mode == kNoMode) return false;
  return SetVbeMode(mode);
}

void LineDouble() {
  pc::outp(0x3D4, 0x09);  // maximum scan line
  pc::outp(0x3D5, 0x01);
}

}  // namespace video
