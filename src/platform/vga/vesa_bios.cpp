/*
 * Plays the VESA BIOS of a choice of video cards, each described by a profile of modes and quirks.
 * InstallVideoCard builds a VesaBios for a profile, whose constructor writes the strings, mode
 * list and protected-mode table into the machine's memory, and then routes the VBE calls to
 * Service. Service picks the function by AL; mode and bank changes go to the Vga object, which
 * holds the state, while the answers come from the profile. The caller reads the outcome in AX:
 * 004Fh for success, 014Fh for failure, and an untouched AX for a function that is not supported.
 */
#include "platform/vga/vesa_bios.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/services/bios.h"
#include "platform/services/extender.h"
#include "platform/vga/vga.h"

namespace platform {

namespace {

// Stores byte by byte, low byte first, so the target may lie at an odd address and the host's byte
// order does not matter.
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, static_cast<uint16_t>(v));
  Put16(p + 2, static_cast<uint16_t>(v >> 16));
}

constexpr uint16_t kTotalMemory64K = kVramBytes / 0x10000;  // 64: 4 MB

// Mode attribute bits (mode information 00h).
constexpr uint16_t kAttrSupported = 0x0001, kAttrOptionalInfo = 0x0002, kAttrColour = 0x0008,
                   kAttrGraphics = 0x0010, kAttrLinear = 0x0080;

// Protected-mode table (4F0Ah): four offsets, then the code and the port list.
constexpr uint16_t kPmSetWindow = 0x0010, kPmDisplayStart = 0x0020, kPmPalette = 0x0030,
                   kPmPortList = 0x0040;

// Status of a supported function.
constexpr uint16_t kVbeOk = 0x004F, kVbeFailed = 0x014F;

VbeModeSpec Rgb565(uint16_t n, uint16_t w, uint16_t h) { return {n, w, h, 16, 5, 6, 5, 6, true}; }
// Depth is given as 15, yet a pixel still takes two bytes, with the top bit unused.
VbeModeSpec Rgb555(uint16_t n, uint16_t w, uint16_t h) { return {n, w, h, 15, 5, 5, 5, 5, true}; }

std::vector<VbeModeSpec> FullList(bool with320x240) {
  std::vector<VbeModeSpec> v = {Rgb555(0x10D, 320, 200), Rgb565(0x10E, 320, 200), Rgb555(0x110, 640, 480),
                                Rgb565(0x111, 640, 480), Rgb555(0x113, 800, 600), Rgb565(0x114, 800, 600)};
  if (with320x240) {
    v.push_back(Rgb555(0x134, 320, 240));
    v.push_back(Rgb565(0x135, 320, 240));
  }
  return v;
}

CardProfile Profile(const char* name, const char* description, bool lfb, PmWindow pm,
                    std::vector<VbeModeSpec> modes) {
  CardProfile p;
  p.name = name;
  p.description = description;
  p.lfb = lfb;
  p.pmWindow = pm;
  p.modes = std::move(modes);
  return p;
}

std::vector<CardProfile> BuildProfiles() {
  std::vector<CardProfile> p;
  p.push_back(Profile("default",
                      "VBE 2.0: 320x200, 320x240, 640x480 and 800x600 at 5:6:5 and 5:5:5, linear frame buffer",
                      true, PmWindow::kNone, FullList(true)));
  p.push_back(Profile("banked", "as default, without a linear frame buffer (64 KB bank windows only)", false,
                      PmWindow::kNone, FullList(true)));
  p.push_back(Profile("vga640", "only 640x480 (5:6:5 and 5:5:5), linear frame buffer", true, PmWindow::kNone,
                      {Rgb555(0x110, 640, 480), Rgb565(0x111, 640, 480)}));
  p.push_back(Profile("no320x240", "as default, without the 320x240 modes", true, PmWindow::kNone, FullList(false)));
  // The 16-bit modes DOSBox's vesa_oldvbe offers: a VBE 1.2 BIOS has no linear
  // frame buffer and no 320x240, so the greetings take the 640x480 fall-back.
  CardProfile vbe12 = Profile("vbe12", "VBE 1.2: as banked, without the 320x240 modes; 4F0Ah unknown", false, PmWindow::kNone,
                              FullList(false));
  vbe12.version = 0x0102;
  p.push_back(vbe12);
  // DOSBox's vesa_oldvbe knows 4F0Ah but answers it with a failure and a null table.
  CardProfile oldvbe =
      Profile("oldvbe", "VBE 1.2 as DOSBox's vesa_oldvbe: as vbe12, with 4F0Ah answered AX = 014Fh, ES:DI = 0000:0000",
              false, PmWindow::kFails, FullList(false));
  oldvbe.version = 0x0102;
  p.push_back(oldvbe);
  CardProfile rgb555 =
      Profile("rgb555", "every 16-bit mode is 5:5:5 (mask sizes 5, 5, 5)", true, PmWindow::kNone, FullList(true));
  // Both the reported mask size and greenBits change, so the picture is really decoded as 5:5:5,
  // even for mode numbers that are 5:6:5 on other cards.
  for (auto& m : rgb555.modes) m.green = m.greenBits = 5;
  p.push_back(rgb555);
  CardProfile nomasks = Profile("nomasks", "as default, with the mask sizes of every mode left at 0", true,
                                PmWindow::kNone, FullList(true));
  // Only the reported sizes are cleared. greenBits stays, so the screen still decodes the pixels
  // in their true format.
  for (auto& m : nomasks.modes) m.red = m.green = m.blue = 0;
  p.push_back(nomasks);
  p.push_back(Profile("pmwindow", "banked, with a protected-mode window function (port list, no memory areas)",
                      false, PmWindow::kPortsOnly, FullList(true)));
  p.push_back(Profile("pmwindow-memlist",
                      "banked, with a protected-mode window function that needs a memory area (not usable in place)",
                      false, PmWindow::kPortsMemory, FullList(true)));
  CardProfile none = Profile("none", "no VESA BIOS", false, PmWindow::kNone, {});
  // Makes InstallVideoCard set an empty service instead of building a VesaBios.
  none.vbe = false;
  p.push_back(none);
  return p;
}

}  // namespace

// The list is built once and not changed afterwards, so pointers that FindCardProfile returns into
// it stay valid.
const std::vector<CardProfile>& CardProfiles() {
  static const std::vector<CardProfile> profiles = BuildProfiles();
  return profiles;
}

// The match is exact, including case; an unknown name gives null.
const CardProfile* FindCardProfile(const std::string& name) {
  for (const CardProfile& p : CardProfiles())
    if (p.name == name) return &p;
  return nullptr;
}

VesaBios::VesaBios(Machine& m, CardProfile profile) : m_(m), profile_(std::move(profile)) {
  // A profile may bring its own list of advertised numbers, which need not match the modes it can
  // set; left empty, it is filled from those modes. This has to come before WriteRom, which writes
  // the list to memory.
  if (profile_.modeList.empty())
    for (const VbeModeSpec& s : profile_.modes) profile_.modeList.push_back(s.number);
  WriteRom();
}

void VesaBios::WriteRom() {
  uint8_t* ram = m_.Ram();
  const char oem[] = "Horizon VGA VBE 2.0";
  // sizeof counts the terminating zero, which the program needs to find the end of the string.
  std::memcpy(ram + kOemString, oem, sizeof oem);
  // The list lies between the OEM string and the protected-mode table.
  uint32_t at = kModeList;
  for (uint16_t n : profile_.modeList) {
    // Four bytes are this entry plus the FFFFh terminator, so a list that is too long is cut short
    // and still ends properly before the table.
    if (at + 4 > kPmTable) break;
    Put16(ram + at, n);
    at += 2;
  }
  Put16(ram + at, 0xFFFF);

  // For these two kinds PmInterface never hands out the table, so neither the table nor the window
  // function is put in memory.
  if (profile_.pmWindow == PmWindow::kNone || profile_.pmWindow == PmWindow::kFails) return;
  uint8_t* t = ram + kPmTable;
  std::memset(t, 0, 0x60);
  Put16(t + 0, kPmSetWindow);
  Put16(t + 2, kPmDisplayStart);
  Put16(t + 4, kPmPalette);
  // An offset of 0 tells the program that there is no list; the list's bytes are written below all
  // the same.
  Put16(t + 6, profile_.pmWindow == PmWindow::kNoList ? 0 : kPmPortList);
  uint8_t* list = t + kPmPortList;
  Put16(list + 0, 0x03CE);  // graphics controller index and data: the bank registers
  Put16(list + 2, 0x03CF);
  // Ends the port part. The memory part follows at once and has its own FFFFh end mark, which
  // stands alone when no memory area is needed.
  Put16(list + 4, 0xFFFF);
  if (profile_.pmWindow == PmWindow::kPortsMemory) {
    // One memory entry is a 32-bit address and a 16-bit length. With its end mark the list takes
    // 14 bytes, so the table is 40h + 14 = 78 bytes long; without the entry it is 72.
    Put32(list + 6, 0xFEBF0000);  // memory-mapped bank registers
    Put16(list + 10, 0x1000);
    Put16(list + 12, 0xFFFF);
    pmTableBytes_ = kPmPortList + 14;
  } else {
    Put16(list + 6, 0xFFFF);
    pmTableBytes_ = kPmPortList + 8;
  }
  // The window function: the registers of 4F05h without AX, called in place.
  m_.PlaceCode(kPmTable + kPmSetWindow, [this](Regs& r) {
    // Counts every call, including those the next line ignores because they are not "set window
    // A".
    ++windowCalls_;
    if (r.bh() == 0 && r.bl() == 0) m_.vga().SetBank(r.dx());
  });
}

const VbeModeSpec* VesaBios::Find(uint16_t number) const {
  // Lets callers pass BX or CX as they came: 4111h looks up mode 111h.
  number &= 0x3FFF;  // bits 14 and 15 are flags of the call
  for (const VbeModeSpec& s : profile_.modes)
    if (s.number == number) return &s;
  return nullptr;
}

void VesaBios::Service(Regs& r) {
  switch (r.al()) {
    case 0x00: ControllerInfo(r); break;
    case 0x01: ModeInfo(r); break;
    case 0x02: SetMode(r); break;
    case 0x03: {
      const DisplayMode& mode = m_.vga().Mode();
      uint16_t bx = mode.number;
      // The linear flag is added only for profiles that report it; on the others the program gets
      // the bare mode number.
      if (mode.linear && profile_.reportsLfbBit) bx |= 0x4000;
      r.set_bx(bx);
      r.set_ax(kVbeOk);
      break;
    }
    case 0x05: WindowControl(r); break;
    case 0x0A: PmInterface(r); break;
    default: break;  // not supported: AL keeps the function number
  }
}

void VesaBios::ControllerInfo(Regs& r) {
  // ES:DI is the caller's real-mode buffer. All 256 bytes must be reachable before any is written;
  // otherwise the call fails and the buffer is not touched.
  uint8_t* b = m_.PtrChecked(RealToLinear(r.es, r.di()), 256);
  if (!b) {
    r.set_ax(kVbeFailed);
    return;
  }
  std::memset(b, 0, 256);
  // A signature shorter than four characters leaves zeros from the memset behind it.
  std::memcpy(b, profile_.signature.data(), std::min<size_t>(4, profile_.signature.size()));
  Put16(b + 0x04, profile_.version);
  // Far pointers are stored offset first, then segment. The low four bits become the offset and
  // the rest the segment, so a linear address of C0123h would be written as C012:0003.
  Put16(b + 0x06, kOemString & 0xF);
  Put16(b + 0x08, static_cast<uint16_t>(kOemString >> 4));
  Put32(b + 0x0A, 0);  // capabilities: fixed 6-bit DAC, VGA compatible
  Put16(b + 0x0E, kModeList & 0xF);
  Put16(b + 0x10, static_cast<uint16_t>(kModeList >> 4));
  Put16(b + 0x12, kTotalMemory64K);
  Put16(b + 0x14, 0x0100);  // OEM software revision
  for (uint32_t off : {0x16u, 0x1Au, 0x1Eu}) {  // vendor, product, revision: the OEM string
    Put16(b + off, kOemString & 0xF);
    Put16(b + off + 2, static_cast<uint16_t>(kOemString >> 4));
  }
  r.set_ax(kVbeOk);
}

void VesaBios::ModeInfo(Regs& r) {
  for (uint16_t n : profile_.modeInfoUnanswered)
    if (n == (r.cx() & 0x3FFF)) return;
  const VbeModeSpec* s = Find(r.cx());
  uint8_t* b = m_.PtrChecked(RealToLinear(r.es, r.di()), 256);
  if (!s || !b) {
    r.set_ax(kVbeFailed);  // the block is left as it was
    return;
  }
  std::memset(b, 0, 256);
  // A supported mode on a card with a linear frame buffer ends up with 1Ah + 01h + 80h = 9Bh.
  uint16_t attr = kAttrOptionalInfo | kAttrColour | kAttrGraphics;
  if (s->supported) attr |= kAttrSupported;
  if (profile_.lfb) attr |= kAttrLinear;
  Put16(b + 0x00, attr);
  b[0x02] = 0x07;           // window A: exists, readable, writable
  Put16(b + 0x04, 64);      // granularity, KB
  Put16(b + 0x06, 64);      // window size, KB
  Put16(b + 0x08, 0xA000);  // window A segment
  // Bytes per line. The 15-bit modes use two bytes per pixel as well, so 640 pixels give 1280.
  Put16(b + 0x10, static_cast<uint16_t>(s->width * 2));
  Put16(b + 0x12, s->width);
  Put16(b + 0x14, s->height);
  b[0x16] = 8;
  b[0x17] = 16;
  b[0x18] = 1;
  b[0x19] = s->bitsPerPixel;
  b[0x1A] = 1;
  b[0x1B] = 6;  // direct colour
  // Whole screens that fit in video memory, less the one on display: 640x480 takes 614400 bytes, 4
  // MB holds 6 of them, and the field says 5.
  b[0x1D] = static_cast<uint8_t>(kVramBytes / (uint32_t{s->width} * s->height * 2) - 1);
  b[0x1E] = 1;
  // Bit positions within the pixel: red starts at bit 11 with six green bits and at bit 10 with
  // five. They are filled in even when the mask sizes are reported as 0.
  const uint8_t blueAt = 0, greenAt = 5, redAt = static_cast<uint8_t>(5 + s->greenBits);
  b[0x1F] = s->red;
  b[0x20] = redAt;
  b[0x21] = s->green;
  b[0x22] = greenAt;
  b[0x23] = s->blue;
  b[0x24] = blueAt;
  if (s->greenBits == 5) {
    b[0x25] = s->red ? 1 : 0;  // the unused top bit
    b[0x26] = 15;
  }
  // Without a linear frame buffer the address is 0, in step with the attribute bit above.
  Put32(b + 0x28, profile_.lfb ? kLfbPhysical : 0);
  r.set_ax(kVbeOk);
}

void VesaBios::SetMode(Regs& r) {
  const uint16_t bx = r.bx();
  // Bit 15 asks for video memory to be kept and is passed on inverted; bit 14 asks for the linear
  // frame buffer.
  const bool keep = (bx & 0x8000) != 0, linear = (bx & 0x4000) != 0;
  const uint16_t number = bx & 0x3FFF;
  // Handled ahead of Find because text mode is not among the profile's modes.
  if (number == 0x0003) {  // the VGA text mode through VBE
    m_.vga().SetMode(DisplayMode{}, !keep);
    m_.bios().console().Clear();
    r.set_ax(kVbeOk);
    return;
  }
  const VbeModeSpec* s = Find(number);
  // Refused before the Vga object is touched, so the current mode stays. On a card without a
  // linear frame buffer 4111h fails here while 0111h succeeds.
  if (!s || !s->supported || (linear && !profile_.lfb)) {
    r.set_ax(kVbeFailed);
    return;
  }
  DisplayMode mode;
  mode.graphics = true;
  mode.number = number;
  mode.width = s->width;
  mode.height = s->height;
  mode.bitsPerPixel = s->bitsPerPixel;
  mode.greenBits = s->greenBits;
  mode.linear = linear;
  m_.vga().SetMode(mode, !keep);
  r.set_ax(kVbeOk);
}

void VesaBios::WindowControl(Regs& r) {
  if (r.bl() != 0) {  // only window A
    r.set_ax(kVbeFailed);
    return;
  }
  if (r.bh() == 0) {
    // DX counts in units of the 64 KB granularity that ModeInfo reports: byte 100000 of video
    // memory is in bank 1, at offset 34464 of the window.
    m_.vga().SetBank(r.dx());
  } else if (r.bh() == 1) {
    r.set_dx(static_cast<uint16_t>(m_.vga().Bank()));
  } else {
    r.set_ax(kVbeFailed);
    return;
  }
  r.set_ax(kVbeOk);
}

void VesaBios::PmInterface(Regs& r) {
  // AX keeps its function number, which is how the program tells this from the failure below.
  if (profile_.pmWindow == PmWindow::kNone) return;  // a VBE 1.2 BIOS: not supported
  if (profile_.pmWindow == PmWindow::kFails) {
    r.es = 0;
    r.set_di(0);
    r.set_ax(kVbeFailed);
    return;
  }
  if (r.bl() != 0) {
    r.set_ax(kVbeFailed);
    return;
  }
  r.es = static_cast<uint16_t>(kPmTable >> 4);
  r.set_di(kPmTable & 0xF);
  // The table's length in bytes, as WriteRom worked it out: a program that copies the table needs
  // it.
  r.set_cx(pmTableBytes_);
  r.set_ax(kVbeOk);
}

void InstallVideoCard(Machine& m, const CardProfile& profile) {
  if (!profile.vbe) {
    m.bios().SetVbeService({});
    return;
  }
  auto bios = std::make_shared<VesaBios>(m, profile);
  VesaBios* p = bios.get();
  // The service below captures a bare pointer, so the object is handed to the machine to keep it
  // alive for as long as calls can arrive.
  m.Adopt(bios);
  m.bios().SetVbeService([p](Regs& r) { p->Service(r); });
  // Makes the address reported by ModeInfo mappable: the extender's MapPhysical looks it up among
  // these ranges and maps it straight onto video memory.
  if (profile.lfb) m.extender().AddPhysicalRange(kLfbPhysical, kVramBytes, m.vga().Vram());
}

bool InstallVideoCard(Machine& m, const std::string& name) {
  const CardProfile* p = FindCardProfile(name);
  // An unknown name leaves the machine as it was. "none" is a known name and returns true.
  if (!p) return false;
  InstallVideoCard(m, *p);
  return true;
}

}  // namespace platform
