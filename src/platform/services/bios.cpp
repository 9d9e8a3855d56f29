/*
 * Hooks the timer, keyboard and video services into the machine when a Bios is constructed; from
 * then on they run only when the machine calls them. The tick count and the key ring live in the
 * machine's RAM, where the running program can read them too. Video calls act on the console or
 * are passed to the VBE service if one was set.
 */
#include "platform/services/bios.h"

#include <cstring>

#include "platform/vga/vga.h"

namespace platform {

namespace {
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Write16(uint8_t* p, uint16_t v) { p[0] = static_cast<uint8_t>(v); p[1] = static_cast<uint8_t>(v >> 8); }
}  // namespace

// The ring pointers are offsets from 0x400, and equal ones mean an empty buffer. The registered
// callbacks capture this, so the object must stay in place while the machine can call them.
Bios::Bios(Machine& m) : m_(m), console_(m) {
  uint8_t* ram = m.Ram();
  Write16(ram + kBdaCrtcPort, 0x3D4);
  Write16(ram + kBdaKbdHead, 0x1E);
  Write16(ram + kBdaKbdTail, 0x1E);
  timerHandler_ = m.RegisterCode([this] { TimerTick(); });
  m.SetVector(8, timerHandler_);
  m.SetVector(9, m.RegisterCode([this] { KeyboardIrq(); }));
  m.SetSoftwareInterrupt(0x10, [this](Regs& r) { Int10(r); });
}

uint32_t Bios::TimerTicks() const {
  uint32_t v;
  std::memcpy(&v, m_.Ram() + kBdaTimerTicks, 4);
  return v;
}

void Bios::TimerTick() {
  uint32_t v = TimerTicks() + 1;
  std::memcpy(m_.Ram() + kBdaTimerTicks, &v, 4);
  // End of interrupt: until it is sent, an 8259 holds back this line and those of lower priority.
  m_.Out8(0x20, 0x20);
}

void Bios::KeyboardIrq() {
  const uint8_t code = m_.In8(0x60);
  if (code < 0x80) {
    uint8_t* ram = m_.Ram();
    const uint16_t tail = Read16(ram + kBdaKbdTail);
    uint16_t next = static_cast<uint16_t>(tail + 2);
    // Slots are words at offsets 0x1E to 0x3C, so a tail of 0x3C wraps to 0x1E. One of the 16
    // slots stays free to tell full from empty, which leaves room for 15 keys.
    if (next >= 0x3E) next = 0x1E;
    if (next != Read16(ram + kBdaKbdHead)) {  // a full buffer drops the key (and beeps)
      ram[0x400 + tail] = 0;       // ASCII is not modelled
      ram[0x400 + tail + 1] = code;
      Write16(ram + kBdaKbdTail, next);
    }
  }
  m_.Out8(0x20, 0x20);
}

int Bios::KeysBuffered() const {
  const uint8_t* ram = m_.Ram();
  const int head = Read16(ram + kBdaKbdHead), tail = Read16(ram + kBdaKbdTail);
  // Adding 32 handles a wrapped tail: head 0x3A and tail 0x20 give (-26 + 32) / 2 = 3 keys.
  return ((tail - head + 32) % 32) / 2;
}

void Bios::FlushKeyBuffer() { Write16(m_.Ram() + kBdaKbdHead, Read16(m_.Ram() + kBdaKbdTail)); }

void Bios::Int10(Regs& r) {
  m_.Spend(20);  // a BIOS call is not free
  switch (r.ah()) {
    case 0x00: {  // set video mode (only text mode 3 is served here)
      if ((r.al() & 0x7F) == 3) {
        m_.vga().SetMode(DisplayMode{}, true);
        console_.Clear();
      }
      break;
    }
    case 0x02:
      if (r.bh() == 0) console_.SetCursor(r.dh(), r.dl());
      break;
    case 0x03:
      r.set_dx(static_cast<uint16_t>((console_.CursorRow() << 8) | console_.CursorCol()));
      r.set_cx(0x0607);
      break;
    case 0x0E:
      console_.Put(r.al());
      console_.Flush();
      break;
    case 0x4F:
      if (vbe_) vbe_(r);  // without a VESA BIOS AL keeps the function number: not 4Fh
      break;
    default:
      break;
  }
}

}  // namespace platform
