// The 32-bit DOS extender's services (interrupts 61h and 62h):
//
//   AH   service
//   10h  load file: the whole file into new memory (the program file's
//        appended archive is searched first)
//   40h  allocate memory
//   47h  map physical memory (1 MB and above)
//   48h  release a mapping
//   04h  KeyboardWatch: own IRQ 1, keep a 128-entry key-state table
//   20h  WaitRetrace: until the next vertical retrace ends
//   62h  call a real-mode interrupt with a register image
//
// A missing file ends the program with its "File Not Found" line and code 1;
// one that is there but cannot be read (a folder, a device, a read error)
// with a "Cannot read" line naming the reason, and code 1 too.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace platform {

inline constexpr uint32_t kKeyStateTable = 0x2000;  // linear address of the 128-entry table
inline constexpr uint32_t kImageLow = 0x10000;      // program data below 1 MB
inline constexpr uint32_t kImageLowEnd = 0x90000;
inline constexpr uint32_t kExtendedStart = 0x110000;
// The extender's selectors: flat code (where native routines and BIOS code
// are called), flat data of base 0, and the DOS environment block.
inline constexpr uint16_t kFlatCodeSelector = kNativeCodeSelector;
inline constexpr uint16_t kFlatDataSelector = 0x0010;
inline constexpr uint16_t kEnvironmentSelector = 0x0018;

class Extender {
 public:
  explicit Extender(Machine& m);

  // 10h. On success the file's linear address and size; a missing file exits.
  bool LoadFile(const char* name, uint32_t& address, uint32_t& size);
  // 40h. Failure when the memory is not there.
  bool Allocate(uint32_t bytes, uint32_t& address);
  // 47h / 48h.
  bool MapPhysical(uint32_t physical, uint32_t bytes, uint32_t& address);
  void ReleaseMapping(uint32_t address);
  // 04h. Returns the key-state table's linear address; a second install changes nothing.
  uint32_t KeyboardWatch(bool install);
  // 20h. Returns the extender's timer ticks since its last call.
  uint32_t WaitRetrace();
  // int 62h.
  void RealModeInterrupt(uint8_t n, Regs& r);

  // The extender's variables.
  uint32_t VgaWindowAddress() const { return 0xA0000; }
  uint32_t EnvironmentAddress() const;
  // Room in the program image below 1 MB (for buffers handed to real-mode calls).
  uint32_t ImageBuffer(uint32_t bytes);

  // Physical memory that the map service can reach (the video card's LFB).
  void AddPhysicalRange(uint32_t physical, uint32_t bytes, uint8_t* host);
  // At exit: the keyboard handler goes.
  void Shutdown();

  // Files in the program's appended archive (name, bytes), read at start-up.
  void SetArchive(std::vector<std::pair<std::string, std::vector<uint8_t>>> files) { archive_ = std::move(files); }

 private:
  enum class Found { Loaded, NoMemory, Missing, Unreadable };
  Found ReadFile(const char* name, uint32_t& address, uint32_t& size);
  void PrintNotFound(const char* name);
  void PrintUnreadable(const char* name);  // with unreadable_, the reason
  void KeyboardIrq();

  Machine& m_;
  uint32_t nextExtended_ = kExtendedStart;
  uint32_t nextLow_ = kImageLow;
  bool watching_ = false;
  FarPtr previousKeyboard_;
  FarPtr watchHandler_;
  uint32_t lastTicks_ = 0;
  struct Physical { uint32_t physical, bytes; uint8_t* host; };
  std::vector<Physical> physical_;
  std::vector<uint32_t> mappings_;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> archive_;
  std::string unreadable_;  // why the last data file could not be read
};

}  // namespace platform
