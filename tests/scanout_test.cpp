#include "platform/vga/scanout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "framework/work_arena.h"
#include "pc/pc.h"
#include "vesa_fixture.h"
#include "video/present.h"
#include "video/vesa.h"

namespace platform {
namespace {

using videotest::VideoPc;

std::array<uint8_t, 3> At(const Picture& p, int x, int y) {
  const uint8_t* px = p.Pixel(x, y);
  return {px[0], px[1], px[2]};
}

std::array<uint8_t, 3> Rgb565(uint16_t p) {
  auto widen = [](uint32_t v, int bits) {
    return static_cast<uint8_t>(bits == 5 ? (v << 3) | (v >> 2) : (v << 2) | (v >> 4));
  };
  return {widen(p >> 11, 5), widen((p >> 5) & 63, 6), widen(p & 31, 5)};
}

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

TEST(ScanOut, Colours) {
  struct Case {
    const char* card;
    uint16_t pixel;
    std::array<uint8_t, 3> rgb;
  };
  const Case cases[] = {
      {"default", 0xF800, {255, 0, 0}},   {"default", 0x07E0, {0, 255, 0}}, {"default", 0x001F, {0, 0, 255}},
      {"default", 0xFFFF, {255, 255, 255}}, {"default", 0x8410, {132, 130, 132}},
      {"rgb555", 0x7C00, {255, 0, 0}},    {"rgb555", 0x03E0, {0, 255, 0}},  {"rgb555", 0x001F, {0, 0, 255}},
  };
  for (const Case& c : cases) {
    VideoPc pc(c.card);
    ASSERT_TRUE(video::SetVbeMode(0x410E));
    Put16(pc.vga().Vram(), c.pixel);
    Put16(pc.vga().Vram() + 2, static_cast<uint16_t>(~c.pixel));
    Picture p;
    ScanOut(pc.vga(), p);
    EXPECT_EQ(At(p, 0, 0), c.rgb) << c.card << " " << std::hex << c.pixel;
    // The same colours in the canvas's layout, each pixel's alpha opaque.
    Picture rgba;
    rgba.alpha = true;
    ScanOut(pc.vga(), rgba);
    ASSERT_EQ(rgba.rgb.size(), size_t{4} * 320 * 400);
    for (int x = 0; x < 2; ++x) {
      EXPECT_EQ(At(rgba, x, 1), At(p, x, 1)) << c.card << " " << std::hex << c.pixel << " x " << x;
      EXPECT_EQ(rgba.Pixel(x, 1)[3], 0xFF);
    }
  }
}

// Each scan line shows memory line (line / (register 9 + 1)); a mode row is width x 2 bytes.
TEST(ScanOut, LineDoubling) {
  struct Case {
    uint16_t mode;
    bool lineDouble;
    int width, lines, repeat;
  };
  const Case cases[] = {
      {0x10E, false, 320, 400, 2},  // 200-line modes are scanned twice by the BIOS's set
      {0x135, false, 320, 480, 2},  // as are 240-line ones
      {0x111, false, 640, 480, 1},
      {0x111, true, 640, 480, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode + (c.lineDouble ? 0x10000 : 0));
    VideoPc pc("default");
    ASSERT_TRUE(video::SetVbeMode(c.mode | video::kLinearBit));
    if (c.lineDouble) video::LineDouble();
    uint8_t* vram = pc.vga().Vram();
    for (int line = 0; line < 480; ++line)  // the line number in red, the column in blue
      for (int x = 0; x < c.width; ++x)
        Put16(vram + (line * c.width + x) * 2, static_cast<uint16_t>(((line % 32) << 11) | (x % 32)));
    Picture p;
    ScanOut(pc.vga(), p);
    ASSERT_EQ(p.width, c.width);
    ASSERT_EQ(p.height, c.lines);
    for (int y = 0; y < c.lines; ++y) {
      const int line = y / c.repeat;
      ASSERT_EQ(At(p, 0, y), Rgb565(static_cast<uint16_t>((line % 32) << 11))) << y;
      ASSERT_EQ(At(p, c.width - 1, y), Rgb565(static_cast<uint16_t>(((line % 32) << 11) | ((c.width - 1) % 32))));
    }
  }
}

TEST(ScanOut, TextModeIsBlack) {
  VideoPc pc("default");
  std::memset(pc.vga().Vram(), 0xFF, 1 << 20);
  Picture p;
  ScanOut(pc.vga(), p);
  EXPECT_EQ(p.width, 720);
  EXPECT_EQ(p.height, 400);
  for (uint8_t b : p.rgb) ASSERT_EQ(b, 0);
  Picture rgba;
  rgba.alpha = true;
  ScanOut(pc.vga(), rgba);
  ASSERT_EQ(rgba.rgb.size(), size_t{4} * 720 * 400);
  for (size_t i = 0; i < rgba.rgb.size(); ++i) ASSERT_EQ(rgba.rgb[i], i % 4 == 3 ? 0xFF : 0) << i;
}

// Window A is plain memory: what the program wrote there since the last bank
// switch reaches the screen, and LFB writes meanwhile are not undone by it.
TEST(ScanOut, PendingWindowWritesAndLfbWritesBothShow) {
  VideoPc pc("default");
  ASSERT_TRUE(video::SetVbeMode(0x410E));
  Put16(pc::Ptr(0xA0000) + 2, 0xF800);            // through the window, bank 0
  Put16(pc.m.Ptr(video::LfbAddress) + 4, 0x001F);  // through the LFB
  Picture p;
  ScanOut(pc.vga(), p);
  EXPECT_EQ(At(p, 1, 0), Rgb565(0xF800));
  EXPECT_EQ(At(p, 2, 0), Rgb565(0x001F));
  EXPECT_EQ(pc::Ptr(0xA0000)[4], 0x1F);  // the window shows the LFB write after the sync
}

// The picture through each 320x200 layout: rows 200-239 of FrameBuffer never
// reach the screen; in 640x480 it stands centred, 20 black memory lines above
// and below (40 scan lines each).
TEST(ScanOut, Picture320x200InEveryLayout) {
  struct Case {
    const char* name;
    void (*copy)();
    uint16_t mode;
    bool wide;
  };
  const Case cases[] = {
      {"Copy320x200Linear", video::Copy320x200Linear, 0x410E, false},
      {"Copy320x200Banked", video::Copy320x200Banked, 0x010E, false},
      {"Copy640x200Linear", video::Copy640x200Linear, 0x4111, true},
      {"Copy640x200Banked", video::Copy640x200Banked, 0x0111, true},
  };
  std::vector<uint16_t> fb(320 * 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      fb[y * 320 + x] = y < 200 ? static_cast<uint16_t>(((y & 31) << 11) | ((x & 63) << 5) | 1) : 0xFFFF;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoPc pc("default");
    ASSERT_TRUE(video::SetVbeMode(c.mode));
    if (c.wide) video::LineDouble();
    framework::gArena.FrameBuffer = fb.data();
    c.copy();
    Picture p;
    ScanOut(pc.vga(), p);
    ASSERT_EQ(p.width, c.wide ? 640 : 320);
    ASSERT_EQ(p.height, c.wide ? 480 : 400);
    for (int y = 0; y < p.height; ++y) {
      const int row = y / 2 - (c.wide ? 20 : 0);  // FrameBuffer row on this scan line
      for (int x = 0; x < p.width; ++x) {
        const std::array<uint8_t, 3> want =
            row < 0 || row >= 200 ? std::array<uint8_t, 3>{0, 0, 0} : Rgb565(fb[row * 320 + (c.wide ? x / 2 : x)]);
        ASSERT_EQ(At(p, x, y), want) << x << "," << y;
      }
    }
  }
}

TEST(ScaleNearest, SharpPixels) {
  Picture in;
  in.Resize(2, 2);
  const uint8_t px[] = {10, 0, 0, 20, 0, 0, 30, 0, 0, 40, 0, 0};
  std::memcpy(in.rgb.data(), px, sizeof px);
  Picture out;
  ScaleNearest(in, 4, 6, out);
  const int want[6][4] = {{10, 10, 20, 20}, {10, 10, 20, 20}, {10, 10, 20, 20},
                          {30, 30, 40, 40}, {30, 30, 40, 40}, {30, 30, 40, 40}};
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(out.Pixel(x, y)[0], want[y][x]) << x << "," << y;
}

}  // namespace
}  // namespace platform
