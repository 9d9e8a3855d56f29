// The block shared by the real-mode loader (stub.asm) and the 32-bit image.
// It lies in the loader's segment below 1 MB; the loader hands its linear
// address to the image's entry. Offsets are fixed: stub.asm spells them out.
#pragma once
#include <cstdint>

namespace dos {

struct __attribute__((packed)) LinkBlock {
  uint32_t magic;          // 0   "QHXL"
  uint16_t stubSeg;        // 4   the loader's segment
  uint16_t pspSeg;         // 6
  uint16_t envSeg;         // 8   the DOS environment block
  uint16_t xmsHandle;      // 10
  uint32_t imageBase;      // 12  linear address of image offset 0 (base of the flat selectors)
  uint32_t xmsBytes;       // 16  size of the extended-memory block, the image at its start
  uint32_t imageBytes;     // 20  image with its zeroed data
  uint32_t xferLinear;     // 24  transfer buffer for real-mode calls
  uint32_t xferBytes;      // 28
  uint32_t lowLinear;      // 32  room for buffers a BIOS reads or fills
  uint32_t lowBytes;       // 36
  uint32_t origVector[2];  // 40  the real-mode handlers of IRQ 0 and 1 before us (seg:off)
  uint8_t hooked[2];       // 48  IRQ 0/1 go to a protected-mode handler also from real mode
  uint8_t irqFromReal;     // 50  which of the two came in (read with interrupts off)
  uint8_t dosMajor;        // 51
  uint32_t realSsSp;       // 52  the interrupted real-mode stack (ss:sp)
  // A real-mode call: registers both ways, the target, and how it returns.
  uint32_t eax, ebx, ecx, edx, esi, edi, ebp;  // 56
  uint16_t ds, es;         // 84
  uint16_t flags;          // 88  in: the interrupt flag to run with; out: the flags after
  uint16_t callMode;       // 90  0: as an interrupt (flags pushed, iret), 1: far call (retf)
  uint32_t target;         // 92  seg:off
  uint8_t pmIdtr[6];       // 96
  uint16_t pad;            // 102
  uint32_t exitCode;       // 104
  uint32_t origPicMasks;   // 108 master | slave << 8
  uint16_t realCallEntry;  // 112 loader offsets of its 16-bit protected-mode entries
  uint16_t realIrqReturn;  // 114
  uint16_t realExit;       // 116
  uint16_t pad2;           // 118
  uint32_t pmReturn;       // 120 image offsets the loader jumps to
  uint32_t pmIrqEntry;     // 124
};
static_assert(sizeof(LinkBlock) == 128);

inline constexpr uint32_t kLinkMagic = 0x4C584851;  // "QHXL"

// Selectors of the loader's descriptor table.
inline constexpr uint16_t kCodeSelector = 0x08;  // image code, base imageBase, 4 GB
inline constexpr uint16_t kDataSelector = 0x10;  // image data and stack, base imageBase, 4 GB
inline constexpr uint16_t kZeroSelector = 0x18;  // data, base 0, 4 GB
inline constexpr uint16_t kCode16Selector = 0x20;  // the loader's code, 16-bit
inline constexpr uint16_t kData16Selector = 0x28;  // the loader's data, 64 KB
inline constexpr uint16_t kEnvSelector = 0x30;   // the DOS environment block

// Interrupt vectors of the remapped interrupt controller in protected mode.
inline constexpr uint8_t kMasterBase = 0x50, kSlaveBase = 0x58;

}  // namespace dos
