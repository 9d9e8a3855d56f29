#include "platform/services/extender.h"

#include <algorithm>
#include <cstring>

#include "platform/services/bios.h"
#include "platform/services/dos.h"
#include "platform/host/files.h"
#include "platform/vga/vga.h"

namespace platform {

Extender::Extender(Machine& m) : m_(m) {
  watchHandler_ = m.RegisterCode([this] { KeyboardIrq(); });
}

uint32_t Extender::EnvironmentAddress() const { return m_.dos().EnvironmentAddress(); }

bool Extender::Allocate(uint32_t bytes, uint32_t& address) {
  const uint64_t start = (uint64_t{nextExtended_} + 15) & ~uint64_t{15};
  if (start + bytes > m_.RamBytes()) return false;
  address = static_cast<uint32_t>(start);
  nextExtended_ = static_cast<uint32_t>(start + bytes);
  return true;
}

uint32_t Extender::ImageBuffer(uint32_t bytes) {
  const uint32_t start = (nextLow_ + 15) & ~15u;
  if (start + bytes > kImageLowEnd) return 0;
  nextLow_ = start + bytes;
  std::memset(m_.Ram() + start, 0, bytes);
  return start;
}

bool Extender::LoadFile(const char* name, uint32_t& address, uint32_t& size) {
  // The exit jumps past this frame: everything that owns memory lives in the
  // calls, which are over by then.
  const Found found = ReadFile(name, address, size);
  if (found == Found::Missing || found == Found::Unreadable) {
    if (found == Found::Missing) PrintNotFound(name);
    else PrintUnreadable(name);
    Shutdown();
    m_.dos().Exit(1);
  }
  return found == Found::Loaded;
}

Extender::Found Extender::ReadFile(const char* name, uint32_t& address, uint32_t& size) {
  std::vector<uint8_t> read;
  const std::vector<uint8_t>* found = nullptr;  // the file's bytes: the archive's own, or read
  if (m_.config().useArchive) {
    for (const auto& [n, data] : archive_) {
      if (n == name) {
        found = &data;
        break;
      }
    }
  }
  if (!found) {
    const std::string path = m_.config().dataDir.empty() ? name : m_.config().dataDir + "/" + name;
    // Nothing larger than the PC's memory can be loaded: such a file is out of memory.
    switch (ReadWholeFile(path, read, unreadable_, uint64_t{m_.RamBytes()} + 1)) {
      case ReadResult::kOk: break;
      case ReadResult::kMissing: return Found::Missing;
      case ReadResult::kTooLarge: return Found::NoMemory;
      case ReadResult::kUnreadable: return Found::Unreadable;
    }
    found = &read;
  }
  const std::vector<uint8_t>& bytes = *found;
  if (!Allocate(static_cast<uint32_t>(bytes.size()), address)) return Found::NoMemory;
  std::copy(bytes.begin(), bytes.end(), m_.Ptr(address));
  size = static_cast<uint32_t>(bytes.size());
  m_.Spend(static_cast<Clock>(bytes.size() / 64));  // a disk read takes a while
  return Found::Loaded;
}

void Extender::PrintUnreadable(const char* name) {
  const std::string line = std::string("    \xFE Cannot read ") + name + " : " + unreadable_ + "\r\n$";
  m_.dos().PrintString(line.c_str());
}

void Extender::PrintNotFound(const char* name) {
  const std::string line = std::string("    \xFE File Not Found : ") + name + "\r\n$";
  m_.dos().PrintString(line.c_str());
}

void Extender::AddPhysicalRange(uint32_t physical, uint32_t bytes, uint8_t* host) {
  physical_.push_back({physical, bytes, host});
}

bool Extender::MapPhysical(uint32_t physical, uint32_t bytes, uint32_t& address) {
  if (physical < 0x100000 || bytes == 0) return false;
  for (const auto& p : physical_) {
    if (physical >= p.physical && uint64_t{physical} + bytes <= uint64_t{p.physical} + p.bytes) {
      // Identity mapping: the program reaches it at its physical address.
      m_.MapRegion(physical, bytes, p.host + (physical - p.physical));
      mappings_.push_back(physical);
      address = physical;
      return true;
    }
  }
  return false;
}

void Extender::ReleaseMapping(uint32_t address) {
  auto it = std::find(mappings_.begin(), mappings_.end(), address);
  if (it == mappings_.end()) return;
  mappings_.erase(it);
  m_.UnmapRegion(address);
}

uint32_t Extender::KeyboardWatch(bool install) {
  if (install && !watching_) {
    std::memset(m_.Ram() + kKeyStateTable, 0, 128);
    previousKeyboard_ = m_.GetVector(9);
    m_.SetVector(9, watchHandler_);
    watching_ = true;
  } else if (!install && watching_) {
    m_.SetVector(9, previousKeyboard_);
    watching_ = false;
  }
  return kKeyStateTable;
}

// Owns IRQ 1 and passes no key on: make codes set their entry (and entry 0),
// break codes clear theirs.
void Extender::KeyboardIrq() {
  uint8_t* table = m_.Ram() + kKeyStateTable;
  do {
    const uint8_t code = m_.In8(0x60);
    if (code < 0x80) {
      table[code] = 1;
      table[0] = code;
    } else {
      table[code - 0x80] = 0;
    }
  } while (m_.In8(0x64) & 1);
  m_.Out8(0x20, 0x20);
}

uint32_t Extender::WaitRetrace() {
  if (!m_.hooks().retraceWait || !m_.hooks().retraceWait()) {
    if (m_.config().frameCost) m_.Spend(m_.config().frameCost);  // the frame's own work on a slower PC
    m_.CatchUpWithWall();
    Vga& vga = m_.vga();
    const uint16_t status =
        static_cast<uint16_t>((m_.Ram()[kBdaCrtcPort] | (m_.Ram()[kBdaCrtcPort + 1] << 8)) + 6);
    // Wait while bit 3 is 0, then while it is 1; the idle stretches jump to the
    // next edge instead of spinning on the port.
    while (!(m_.In8(status) & 8)) m_.IdleUntil(vga.NextRetraceStart(m_.Now()));
    while (m_.In8(status) & 8) m_.IdleUntil(vga.RetraceEnd(m_.Now()));
  }
  const uint32_t ticks = m_.bios().TimerTicks();
  const uint32_t since = ticks - lastTicks_;
  lastTicks_ = ticks;
  return since;
}

void Extender::RealModeInterrupt(uint8_t n, Regs& r) { m_.SoftwareInterrupt(n, r); }

void Extender::Shutdown() { KeyboardWatch(false); }

}  // namespace platform
