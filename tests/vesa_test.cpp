#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "framework/work_arena.h"
#include "platform/services/bios.h"
#include "platform/services/extender.h"
#include "pc/pc.h"
#include "vesa_fixture.h"
#include "video/present.h"
#include "video/vesa.h"

namespace video {
namespace {

using platform::CardProfile;
using platform::FindCardProfile;
using platform::PmWindow;
using platform::VbeModeSpec;
using videotest::VideoPc;

const char k200Message[] = "VESA mode 320x200 16bit or 640x480 16bit not found... try using UniVBE!";
const char k240Message[] = "VESA mode 320x240 16bit or 640x480 16bit not found... try using UniVBE!";

struct Outcome {
  uint16_t mode;           // number the card reports as set (0 = the message)
  bool linear;
  int lineRepeat;          // CRT register 9 + 1
  uint32_t refreshHz;
  void (*present)();
};

struct ProfileCase {
  const char* card;
  Outcome at200, at240;
};

// What each card profile gives the two setters.
const ProfileCase kProfiles[] = {
    {"default", {0x10E, true, 2, 70, Copy320x200Linear}, {0x135, true, 2, 60, Copy320x240Linear}},
    {"banked", {0x10E, false, 2, 70, Copy320x200Banked}, {0x135, false, 2, 60, Copy320x240Banked}},
    // The 640x480 fall-backs, line doubled.
    {"vga640", {0x111, true, 2, 60, Copy640x200Linear}, {0x111, true, 2, 60, Copy640x240Linear}},
    {"no320x240", {0x10E, true, 2, 70, Copy320x200Linear}, {0x111, true, 2, 60, Copy640x240Linear}},
    {"vbe12", {0x10E, false, 2, 70, Copy320x200Banked}, {0x111, false, 2, 60, Copy640x240Banked}},
    {"oldvbe", {0x10E, false, 2, 70, Copy320x200Banked}, {0x111, false, 2, 60, Copy640x240Banked}},
    // 5:5:5 reported for the 16-bit modes: depth 15, nothing usable.
    {"rgb555", {0, false, 0, 0, nullptr}, {0, false, 0, 0, nullptr}},
    // Zero mask sizes: judged by bits per pixel, the 15-bit modes stay out.
    {"nomasks", {0x10E, true, 2, 70, Copy320x200Linear}, {0x135, true, 2, 60, Copy320x240Linear}},
    {"pmwindow", {0x10E, false, 2, 70, Copy320x200Banked}, {0x135, false, 2, 60, Copy320x240Banked}},
    {"pmwindow-memlist", {0x10E, false, 2, 70, Copy320x200Banked}, {0x135, false, 2, 60, Copy320x240Banked}},
    {"none", {0, false, 0, 0, nullptr}, {0, false, 0, 0, nullptr}},
};

void ExpectOutcome(VideoPc& pc, int code, const Outcome& want, const char* message, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(code, 0);
  if (want.mode == 0) {
    EXPECT_NE(pc.console.find(std::string("\u25A0 ") + message), std::string::npos) << pc.console;
    EXPECT_FALSE(pc.vga().Mode().graphics);
    return;
  }
  EXPECT_EQ(pc.console.find("not found"), std::string::npos) << pc.console;
  EXPECT_TRUE(pc.vga().Mode().graphics);
  EXPECT_EQ(pc.vga().Mode().number, want.mode);
  EXPECT_EQ(pc.vga().Mode().linear, want.linear);
  EXPECT_EQ(pc.vga().LineRepeat(), want.lineRepeat);
  EXPECT_EQ(pc.vga().RefreshHz(), want.refreshHz);
  EXPECT_EQ(PresentFrame, want.present);
  EXPECT_EQ(LfbMapped, want.linear);
}

TEST(VesaModeSetters, EveryCardProfile) {
  for (const ProfileCase& c : kProfiles) {
    SCOPED_TRACE(c.card);
    {
      VideoPc pc(c.card);
      const int code = pc.Run([] {
        VbeInit();
        SetMode320x200();
      });
      ExpectOutcome(pc, code, c.at200, k200Message, "SetMode320x200");
    }
    {
      VideoPc pc(c.card);
      const int code = pc.Run([] {
        VbeInit();
        SetMode320x240();
      });
      ExpectOutcome(pc, code, c.at240, k240Message, "SetMode320x240");
    }
  }
}

// PartIndex 15 sets 320x200 over 320x200, then 320x240; PartIndex 20 goes back. Each set
// releases the previous mapping and clears the screen.
TEST(VesaModeSetters, SettingAgainReplacesModeAndPicture) {
  VideoPc pc("default");
  pc.Run([&] {
    VbeInit();
    SetMode320x200();
    pc.vga().Vram()[100] = 0x55;
    SetMode320x200();
    EXPECT_EQ(pc.vga().Vram()[100], 0);
    SetMode320x240();
    EXPECT_EQ(PresentFrame, Copy320x240Linear);
    EXPECT_EQ(pc.vga().RefreshHz(), 60u);
    SetMode320x200();
    EXPECT_EQ(PresentFrame, Copy320x200Linear);
    EXPECT_EQ(pc.vga().RefreshHz(), 70u);
  });
  EXPECT_TRUE(LfbMapped);
  EXPECT_NE(pc.m.PtrChecked(LfbAddress, 4u << 20), nullptr);
}

// The mode table: depth rule, first match, and what VbeInit makes of odd BIOSes.
CardProfile Custom(std::vector<VbeModeSpec> modes) {
  CardProfile p = *FindCardProfile("default");
  p.modes = std::move(modes);
  return p;
}

TEST(VesaModeTable, DepthIsMaskSumOrBitsPerPixel) {
  VideoPc pc(*FindCardProfile("default"));
  ASSERT_TRUE(VbeInit());
  ASSERT_EQ(VbeModeCount, 8);
  const VbeModeEntry want[] = {{0x10D, 320, 200, 15}, {0x10E, 320, 200, 16}, {0x110, 640, 480, 15},
                               {0x111, 640, 480, 16}, {0x113, 800, 600, 15}, {0x114, 800, 600, 16},
                               {0x134, 320, 240, 15}, {0x135, 320, 240, 16}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(VbeModeTable[i].mode, want[i].mode) << i;
    EXPECT_EQ(VbeModeTable[i].width, want[i].width) << i;
    EXPECT_EQ(VbeModeTable[i].height, want[i].height) << i;
    EXPECT_EQ(VbeModeTable[i].depth, want[i].depth) << i;
  }
  EXPECT_EQ(FindVbeMode(320, 200, 16, false), 0x10E);
  EXPECT_EQ(FindVbeMode(320, 200, 16, true), 0x410E);
  EXPECT_EQ(FindVbeMode(320, 200, 15, false), 0x10D);
  EXPECT_EQ(FindVbeMode(320, 480, 16, false), kNoMode);
}

TEST(VesaModeTable, FirstMatchWinsAndZeroMasksGoByBitsPerPixel) {
  // A 5:5:5 mode that reports 16 bits per pixel and no masks comes first in the
  // list: it is taken, whatever its field layout.
  VideoPc pc(Custom({{0x150, 320, 200, 16, 0, 0, 0, 5}, {0x10E, 320, 200, 16, 5, 6, 5, 6}}));
  pc.Run([] {
    VbeInit();
    SetMode320x200();
  });
  EXPECT_EQ(pc.vga().Mode().number, 0x150);
  EXPECT_EQ(pc.vga().Mode().greenBits, 5);
  EXPECT_EQ(VbeModeTable[0].depth, 16);
}

TEST(VesaModeTable, FirstMatchFollowsTheBiosListOrder) {
  CardProfile p = Custom({{0x10E, 320, 200, 16, 5, 6, 5}, {0x160, 320, 200, 16, 5, 6, 5}});
  p.modeList = {0x160, 0x10E};
  VideoPc pc(p);
  ASSERT_TRUE(VbeInit());
  EXPECT_EQ(FindVbeMode(320, 200, 16, false), 0x160);
}

TEST(VesaModeTable, ModeWithErrorStatusEndsInitKeepingEarlierEntries) {
  // 0x1FF is listed but unknown: AX = 014Fh is a failure like an unanswered call.
  CardProfile p = Custom({{0x111, 640, 480, 16, 5, 6, 5}, {0x10E, 320, 200, 16, 5, 6, 5}});
  p.modeList = {0x111, 0x1FF, 0x10E};
  VideoPc pc(p);
  EXPECT_FALSE(VbeInit());
  ASSERT_EQ(VbeModeCount, 1);
  EXPECT_EQ(VbeModeTable[0].mode, 0x111);
  EXPECT_EQ(FindVbeMode(320, 200, 16, false), kNoMode);
}

TEST(VesaModeTable, UnansweredModeEndsInitKeepingEarlierEntries) {
  CardProfile p = Custom({{0x10E, 320, 200, 16, 5, 6, 5}, {0x111, 640, 480, 16, 5, 6, 5}});
  p.modeInfoUnanswered = {0x111};
  VideoPc pc(p);
  EXPECT_FALSE(VbeInit());
  ASSERT_EQ(VbeModeCount, 1);
  EXPECT_EQ(VbeModeTable[0].mode, 0x10E);
  EXPECT_EQ(SetBank, SetBankRealMode);
}

TEST(VesaModeTable, AtMost254Modes) {
  CardProfile p = Custom({{0x10E, 320, 200, 16, 5, 6, 5}});
  p.modeList.assign(300, 0x10E);
  VideoPc pc(p);
  ASSERT_TRUE(VbeInit());
  EXPECT_EQ(VbeModeCount, 254);
}

TEST(VesaInit, Signatures) {
  struct Case {
    const char* signature;
    bool ok;
  };
  for (const Case c : {Case{"VESA", true}, Case{"VBE2", true}, Case{"VBE3", false}}) {
    SCOPED_TRACE(c.signature);
    CardProfile p = *FindCardProfile("default");
    p.signature = c.signature;
    VideoPc pc(p);
    EXPECT_EQ(VbeInit(), c.ok);
    EXPECT_EQ(VbeModeCount, c.ok ? 8 : 0);
  }
}

TEST(VesaInit, NoBiosLeavesEverythingEmptyAndProbesRetry) {
  VideoPc pc("none");
  EXPECT_FALSE(VbeInit());
  EXPECT_EQ(VbeModeCount, 0);
  EXPECT_EQ(VbeControllerInfo[0], 0);  // the signature is still zero...
  int vbeCalls = 0;
  pc.m.bios().SetVbeService([&](pc::Regs&) { ++vbeCalls; });
  EXPECT_FALSE(ProbeVbeMode(320, 200, 16, false));
  EXPECT_EQ(vbeCalls, 1);  // ...so the probe reads the BIOS again
  EXPECT_FALSE(SelectVbeMode(320, 200, 16, false));
  EXPECT_EQ(vbeCalls, 2);
}

// The bank switch that VbeInit chooses: which route SetBank takes, and that it moves window A.
TEST(VesaSetBank, RouteByProtectedModeTable) {
  struct Case {
    PmWindow pm;
    bool windowFunction;
  };
  // kFails: a failed 4F0Ah's ES:DI (0000:0000) is no table, whatever lies there.
  for (const Case c : {Case{PmWindow::kNone, false}, Case{PmWindow::kFails, false}, Case{PmWindow::kNoList, true},
                       Case{PmWindow::kPortsOnly, true}, Case{PmWindow::kPortsMemory, false}}) {
    SCOPED_TRACE(static_cast<int>(c.pm));
    CardProfile p = *FindCardProfile("banked");
    p.pmWindow = c.pm;
    VideoPc pc(p);
    ASSERT_TRUE(VbeInit());
    EXPECT_EQ(SetBank == SetBankWindowFunction, c.windowFunction);
    if (c.windowFunction)
      EXPECT_EQ(VbeWindowFunction.offset, platform::VesaBios::kPmTable + 0x10);  // table + its offset, in place
    ASSERT_TRUE(SetVbeMode(0x10E));
    pc.vga().Vram()[3 * 65536 + 7] = 0x42;
    SetBank(3);
    EXPECT_EQ(pc.vga().Bank(), 3u);
    EXPECT_EQ(pc::Ptr(0xA0000)[7], 0x42);
  }
}

// SetVbeMode's steps and the LFB mapping.
TEST(VesaSetMode, LinearMapsAllVideoMemory) {
  VideoPc pc("default");
  ASSERT_TRUE(SetVbeMode(0x4111));  // runs VbeInit first: the signature was zero
  EXPECT_EQ(VbeModeCount, 8);
  EXPECT_TRUE(LfbMapped);
  EXPECT_EQ(LfbAddress, platform::kLfbPhysical);
  uint8_t* lfb = pc.m.PtrChecked(LfbAddress, 4u << 20);
  ASSERT_NE(lfb, nullptr);
  EXPECT_EQ(lfb, pc.vga().Vram());
  EXPECT_TRUE(pc.vga().Mode().linear);
  EXPECT_EQ(pc.vga().LineRepeat(), 1);  // 480 lines: no doubling until LineDouble
  LineDouble();
  EXPECT_EQ(pc.vga().Crtc(9), 0x01);
}

TEST(VesaSetMode, Failures) {
  VideoPc pc("banked");
  EXPECT_FALSE(SetVbeMode(0x4111));  // no LFB: address 0
  EXPECT_FALSE(LfbMapped);
  EXPECT_FALSE(SetVbeMode(0x0123));  // unknown: mode information fails
  EXPECT_TRUE(SetVbeMode(0x0111));
  EXPECT_FALSE(ProbeVbeMode(640, 480, 16, true));
  EXPECT_TRUE(ProbeVbeMode(640, 480, 16, false));
  EXPECT_FALSE(ProbeVbeMode(640, 400, 16, false));
}

TEST(VesaSetMode, UnsupportedModeFailsAfterProbe) {
  // The probe looks only at the table; the set then finds attribute bit 0 clear.
  // The setter takes the copy routine all the same: with nothing mapped it
  // writes nowhere rather than through a stale address.
  VideoPc pc(Custom({{0x10E, 320, 200, 16, 5, 6, 5, 6, false}}));
  pc.Run([] {
    VbeInit();
    SetMode320x200();
  });
  EXPECT_EQ(PresentFrame, Copy320x200Linear);
  EXPECT_FALSE(pc.vga().Mode().graphics);
  EXPECT_FALSE(LfbMapped);
  static uint16_t picture[320 * 240];
  std::fill(std::begin(picture), std::end(picture), uint16_t{0xFFFF});
  framework::gArena.FrameBuffer = picture;
  PresentFrame();
  for (uint32_t i = 0; i < 153600; ++i) ASSERT_EQ(pc.vga().Vram()[i], 0) << i;
}

TEST(VesaSetMode, ModeReportedWithoutLinearBitGoesUnnoticed) {
  CardProfile p = *FindCardProfile("default");
  p.reportsLfbBit = false;
  VideoPc pc(p);
  ASSERT_TRUE(VbeInit());
  EXPECT_FALSE(SetVbeMode(0x410E));
  pc.Run([] { SetMode320x200(); });
  EXPECT_EQ(PresentFrame, Copy320x200Linear);  // chosen as if the set had worked
  EXPECT_TRUE(LfbMapped);                      // and the LFB stays mapped
  EXPECT_TRUE(pc.vga().Mode().linear);
}

TEST(VesaSetMode, ProbeLeavesNoMapping) {
  VideoPc pc("default");
  ASSERT_TRUE(SetVbeMode(0x410E));
  ASSERT_TRUE(LfbMapped);
  EXPECT_TRUE(ProbeVbeMode(640, 480, 16, true));
  EXPECT_FALSE(LfbMapped);
  EXPECT_EQ(pc.m.PtrChecked(platform::kLfbPhysical, 1), nullptr);
  EXPECT_EQ(pc.vga().Mode().number, 0x10E);  // the mode itself is not set
}

TEST(VesaPresentFrame, BeforeAnySetterItIsThe320x240Message) {
  VideoPc pc("default");
  VbeInit();
  EXPECT_EQ(PresentFrame, Message320x240);
  EXPECT_EQ(pc.Run([] { PresentFrame(); }), 0);
  EXPECT_NE(pc.console.find(k240Message), std::string::npos);
}

}  // namespace
}  // namespace video
