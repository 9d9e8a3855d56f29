// The VESA BIOS Extension of the video card (int 10h, AH = 4Fh), after VBE 2.0:
//
//   AX     function                 in                          out
//   4F00h  controller information   ES:DI 256-byte buffer       "VESA", version, mode list far pointer
//                                                               (0Eh), total memory in 64 KB (12h)
//   4F01h  mode information         CX mode, ES:DI 256 bytes    attributes, size, bpp, masks, LFB address
//   4F02h  set mode                 BX mode; bit 14 LFB,        -
//                                   bit 15 keep video memory
//   4F03h  current mode             -                           BX mode (bit 14 when linear)
//   4F05h  window control           BH 0 set / 1 get, BL window DX window position (64 KB units)
//   4F0Ah  protected-mode interface BL 0                        ES:DI table, CX its length
//
// AL = 4Fh: the function is supported; AH = 00h success, 01h failure.
//
// The BIOS's own data (the mode list, the OEM string, the protected-mode table
// with its window function) lies in its ROM at C000h, in conventional memory.
// Video memory (4 MB) is the VGA's; the linear frame buffer shows all of it at
// physical E0000000h, mapped through the extender.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace platform {

inline constexpr uint32_t kLfbPhysical = 0xE0000000;
inline constexpr uint32_t kVbeRomSegment = 0xC000;

// One mode as the card offers it.
struct VbeModeSpec {
  uint16_t number;
  uint16_t width, height;
  uint8_t bitsPerPixel;        // as reported at 19h
  uint8_t red, green, blue;    // mask sizes as reported (1Fh, 21h, 23h)
  uint8_t greenBits = 6;       // what the hardware really does: 6 = 5:6:5, 5 = 5:5:5
  bool supported = true;       // attribute bit 0
};

enum class PmWindow {
  kNone,         // 4F0Ah not supported
  kFails,        // 4F0Ah known but failing: AX = 014Fh, ES:DI = 0000:0000
  kNoList,       // table without a port and memory list
  kPortsOnly,    // list of ports, empty memory part
  kPortsMemory,  // list of ports and a memory area
};

struct CardProfile {
  std::string name;
  std::string description;
  bool vbe = true;             // false: no VESA BIOS at all
  uint16_t version = 0x0200;   // what 4F00h reports (BCD: 0102h is VBE 1.2)
  bool lfb = true;             // linear frame buffer available
  PmWindow pmWindow = PmWindow::kNone;
  bool reportsLfbBit = true;   // 4F03h keeps bit 14 of a linear mode
  std::vector<VbeModeSpec> modes;
  std::vector<uint16_t> modeList;  // numbers in the BIOS's list; empty = those of `modes`
  // Odd BIOSes, for tests: the signature 4F00h writes, and modes whose 4F01h
  // is not answered at all (AL is not 4Fh).
  std::string signature = "VESA";
  std::vector<uint16_t> modeInfoUnanswered;
};

// The named profiles of --video-card, "default" first.
const std::vector<CardProfile>& CardProfiles();
const CardProfile* FindCardProfile(const std::string& name);

class VesaBios {
 public:
  VesaBios(Machine& m, CardProfile profile);
  void Service(Regs& r);  // int 10h with AH = 4Fh

  const CardProfile& profile() const { return profile_; }
  uint32_t WindowFunctionCalls() const { return windowCalls_; }

  // Where the BIOS keeps its tables (linear addresses in its ROM).
  static constexpr uint32_t kOemString = (uint32_t{kVbeRomSegment} << 4) + 0x0100;
  static constexpr uint32_t kModeList = (uint32_t{kVbeRomSegment} << 4) + 0x0200;
  static constexpr uint32_t kPmTable = (uint32_t{kVbeRomSegment} << 4) + 0x0800;

 private:
  const VbeModeSpec* Find(uint16_t number) const;
  void ControllerInfo(Regs& r);
  void ModeInfo(Regs& r);
  void SetMode(Regs& r);
  void WindowControl(Regs& r);
  void PmInterface(Regs& r);
  void WriteRom();

  Machine& m_;
  CardProfile profile_;
  uint16_t pmTableBytes_ = 0;
  uint32_t windowCalls_ = 0;
};

// Installs the card of the named profile on the machine (a VESA BIOS for int
// 10h, the LFB for the extender's map service). False for an unknown name.
bool InstallVideoCard(Machine& m, const std::string& profile);
void InstallVideoCard(Machine& m, const CardProfile& profile);

}  // namespace platform
