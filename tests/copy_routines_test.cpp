#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/work_arena.h"
#include "pc/pc.h"
#include "vesa_fixture.h"
#include "video/present.h"
#include "video/vesa.h"

namespace video {
namespace {

using videotest::VideoPc;

constexpr uint8_t kUntouched = 0xA5;  // video memory before the copy

// FrameBuffer with a different value in every pixel (never 0, never the filler).
std::vector<uint16_t> TestPicture() {
  std::vector<uint16_t> p(320 * 240);
  for (uint32_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint16_t>(0x8000u | ((i * 40503u) & 0x7FFF) | 1u);
  return p;
}

// Every SetBank call, passed on to the route VbeInit chose.
std::vector<uint16_t> gBanks;
void (*gRoute)(uint16_t) = nullptr;
void RecordBank(uint16_t bank) {
  gBanks.push_back(bank);
  gRoute(bank);
}

struct Layout {
  const char* name;
  void (*copy)();
  uint16_t mode;             // set before the copy (bit 14: linear)
  bool doubled;
  uint32_t firstOffset;      // byte offset of the first pixel in video memory
  uint32_t pixels;
  std::vector<uint16_t> banks;
};

const Layout kLayouts[] = {
    {"Copy320x240Linear", Copy320x240Linear, 0x4135, false, 0, 76800, {}},
    {"Copy320x240Banked", Copy320x240Banked, 0x0135, false, 0, 76800, {0, 1, 2}},
    {"Copy640x240Linear", Copy640x240Linear, 0x4111, true, 0, 76800, {}},
    {"Copy640x240Banked", Copy640x240Banked, 0x0111, true, 0, 76800, {0, 1, 2, 3, 4}},
    {"Copy320x200Linear", Copy320x200Linear, 0x410E, false, 0, 64000, {}},
    {"Copy320x200Banked", Copy320x200Banked, 0x010E, false, 0, 64000, {0, 1}},
    {"Copy640x200Linear", Copy640x200Linear, 0x4111, true, 25600, 64000, {}},
    {"Copy640x200Banked", Copy640x200Banked, 0x0111, true, 25600, 64000, {0, 1, 2, 3, 4}},
};

// Video memory as the layout should leave it: the picture from its first
// pixel, straight or doubled, everything else untouched.
std::vector<uint8_t> Expected(const Layout& l, const std::vector<uint16_t>& pic, uint32_t bytes) {
  std::vector<uint8_t> v(bytes, kUntouched);
  uint8_t* at = v.data() + l.firstOffset;
  for (uint32_t i = 0; i < l.pixels; ++i) {
    const uint8_t lo = static_cast<uint8_t>(pic[i]), hi = static_cast<uint8_t>(pic[i] >> 8);
    *at++ = lo;
    *at++ = hi;
    if (l.doubled) {
      *at++ = lo;
      *at++ = hi;
    }
  }
  return v;
}

class CopyRoutines : public ::testing::TestWithParam<const char*> {};

TEST_P(CopyRoutines, ExactBytesAndBankSequence) {
  const std::string card = GetParam();
  std::vector<uint16_t> pic = TestPicture();
  const bool lfb = platform::FindCardProfile(card)->lfb;
  for (const Layout& l : kLayouts) {
    if ((l.mode & kLinearBit) && !lfb) continue;
    SCOPED_TRACE(l.name);
    VideoPc pc(card);
    ASSERT_TRUE(VbeInit());
    ASSERT_TRUE(SetVbeMode(l.mode));
    framework::gArena.FrameBuffer = pic.data();
    uint8_t* vram = pc.vga().Vram();
    constexpr uint32_t kChecked = 6 * 65536;  // past every layout's end
    std::memset(vram, kUntouched, kChecked);
    pc.vga().SetBank(0);  // window A shows the filled memory
    gRoute = SetBank;
    SetBank = RecordBank;
    gBanks.clear();
    int observed = 0;
    static int* counter;
    counter = &observed;
    PresentObserver = [] { ++*counter; };
    l.copy();
    PresentObserver = nullptr;
    SetBank = gRoute;
    pc.vga().SyncWindow();

    EXPECT_EQ(gBanks, l.banks);
    EXPECT_EQ(observed, 1);
    const std::vector<uint8_t> want = Expected(l, pic, kChecked);
    for (uint32_t i = 0; i < kChecked; ++i) ASSERT_EQ(vram[i], want[i]) << "byte " << i;
  }
}

// The banked routines on the real-mode route and on the protected-mode window
// function. Every last bank is partly written (22528, 62464, 45056, 19456
// bytes): the filler after it shows where each one stops.
INSTANTIATE_TEST_SUITE_P(Cards, CopyRoutines, ::testing::Values("default", "pmwindow"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace video
