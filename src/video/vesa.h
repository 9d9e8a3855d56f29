// The VESA BIOS as the demo uses it: the mode table read once, finding and
// setting 16-bit modes with a linear frame buffer or through 64 KB banks, the
// bank switch, and the CRT controller's line doubling. Every VBE call goes
// through the extender's real-mode interrupt service; a call counts as done
// when it returns AL = 4Fh (AH is not looked at).
#pragma once
#include <cstdint>

#include "pc/pc.h"

namespace video {

struct VbeModeEntry {
  uint16_t mode;           // VBE mode number
  uint16_t width, height;  // pixels
  uint8_t depth;           // sum of the mask sizes, or bits per pixel when they are all 0
};

inline constexpr int kMaxVbeModes = 254;
inline constexpr uint16_t kLinearBit = 0x4000;  // mode number flag: use the linear frame buffer
inline constexpr uint16_t kNoMode = 0xFFFF;     // FindVbeMode: not found

// Controller information (VBE 00h) and mode information (VBE 01h) as the BIOS
// last filled them; the controller block stays all zeros until a successful 00h.
extern uint8_t VbeControllerInfo[256];
extern uint8_t VbeModeInfo[256];

extern VbeModeEntry VbeModeTable[kMaxVbeModes];
extern uint8_t VbeModeCount;     // valid entries of VbeModeTable

// Moves window A (A0000h) to bytes n * 65536 onward of video memory: the
// real-mode VBE 05h, or the BIOS's protected-mode window function.
extern void (*SetBank)(uint16_t bank);
void SetBankRealMode(uint16_t bank);
void SetBankWindowFunction(uint16_t bank);
extern pc::FarPtr VbeWindowFunction;  // where SetBankWindowFunction calls

extern uint32_t LfbAddress;  // program address of the mapped LFB of the current mode
extern bool LfbMapped;       // a mapping exists that must go before the next one

// Reads the controller information and the mode table, and chooses SetBank.
bool VbeInit();
// First entry of the given size and depth; with `linear` bit 14 is set in
// the result. kNoMode when there is none.
uint16_t FindVbeMode(uint16_t width, uint16_t height, uint8_t depth, bool linear);
// Sets a mode from FindVbeMode (mapping its LFB when bit 14 is set).
bool SetVbeMode(uint16_t mode);
// Whether the mode exists and, for a linear request, its LFB can be mapped.
bool ProbeVbeMode(uint16_t width, uint16_t height, uint8_t depth, bool linear);
bool SelectVbeMode(uint16_t width, uint16_t height, uint8_t depth, bool linear);
// CRT register 9 = 01h: every memory line shown twice (480-line modes only).
void LineDouble();

// Forgets everything read from a BIOS and the low buffer, as at program load
// (a new machine).
void ResetVesa();

}  // namespace video
