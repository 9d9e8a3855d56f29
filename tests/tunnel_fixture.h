// Running a tunnel part frame by frame on the stand-in cycle (FrameSteps and
// song positions from a script, a record of every presented frame), over a
// whole WorkArena with noisy textures and the real maps.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/frame.h"
#include "parts/tunnel_cycle.h"
#include "parts/tunnel_parts.h"
#include "precalc/layers.h"
#include "precalc/polar_maps.h"
#include "precalc/text.h"
#include "precalc_fixture.h"
#include "support/stand_in_cycle.h"
#include "video/transitions.h"

namespace tunnel_test {

using support::HashPicture;
using support::kPicture;
using support::Shown;
using ScriptedCycle = support::StandInCycle;

// How a scripted run ended.
enum class Ending { Returned, PartEnded, ScriptEnded };

// Translates the exit reported by RunOnCycle: Ended means the part finished itself, Left that the
// script ran out. Any other exit counts as Returned.
inline Ending Run(void (*part)(parts::TunnelCycle&), ScriptedCycle& cycle) {
  switch (support::RunOnCycle(part, cycle)) {
    case framework::PartExit::Ended: return Ending::PartEnded;
    case framework::PartExit::Left: return Ending::ScriptEnded;
    default: return Ending::Returned;
  }
}

// Packs the order into the high byte and the row into the low one: order 3, row 30 gives 0x031E.
inline uint16_t Position(uint8_t order, uint8_t row = 0) { return static_cast<uint16_t>(order << 8 | row); }

// The arena with the real maps and sine table, noisy textures, sprites and
// dissolve map; every shared global the parts touch goes back afterwards.
class TunnelTest : public precalc_test::ArenaTest {
 protected:
  // The base SetUp comes first because the lines below write into the arena's buffers.
  void SetUp() override {
    ArenaTest::SetUp();
    precalc::BuildSine();
    precalc::BuildSmallMaps();
    precalc::BuildLargeMaps();
    auto& a = arena();
    // The seed is the texture's distance from MarbleTexture, so different textures get different
    // seeds and sampling the wrong one can show in the pixels.
    for (uint16_t* t : {a.MarbleTexture, a.NebulaTexture, a.SoftMarbleTexture, a.MixTexture, a.TealMarbleTexture,
                        a.TealMixTexture})
      Noise(t, 65536, static_cast<uint32_t>(t - a.MarbleTexture));
    Noise(a.BannerSprite, 320 * 64, 7);
    Noise(a.EmblemSprite, 96 * 96, 8);
    // The product wraps at 32 bits and its top byte is reduced to 0..166, which scatters
    // neighbouring pixels: p = 3 gives 0xDA = 218, stored as 51.
    for (int p = 0; p < 76800; ++p) a.DissolveMap[p] = static_cast<uint8_t>((p * 2654435761u) >> 24) % 167;
    // Taken before the assignments below, so that TearDown does not restore this fixture's own
    // start values.
    saved_ = Globals::Take();
    precalc::PhaseU = precalc::PhaseV = 0;
    video::DissolveReset();
    // DissolveReset leaves the pixel counts alone, so they are set here to the full 320x240.
    video::OpenPixelCount = video::ClosePixelCount = 76800;
    parts::BannerFlag = 1;
    parts::gFlowerView = {};
  }
  void TearDown() override {
    saved_.Put();
    ArenaTest::TearDown();
  }

  // Reads a recorded frame, while the overload below reads the live FrameBuffer. Both take the
  // column before the row: column 10, row 2 is index 650.
  uint16_t Pixel(const Shown& s, int c, int r) { return s.picture[320 * r + c]; }
  uint16_t Pixel(int c, int r) { return arena().FrameBuffer[320 * r + c]; }

 private:
  // A global that a part newly changes needs a field here and a line in both Take and Put, or its
  // value leaks into later tests.
  struct Globals {
    uint8_t phaseU, phaseV, partIndex, bannerFlag;
    int32_t viewX, viewY, insetOffset, textX, textY;
    const char* text;
    uint32_t open, close, openCount, closeCount, closing, frameStep, lastClock;
    parts::FlowerView flower;
    // The list is matched to the fields by position. Swapping two of one type, such as ViewX and
    // ViewY, still compiles but restores them crosswise.
    static Globals Take() {
      return {precalc::PhaseU,      precalc::PhaseV,       framework::PartIndex,   parts::BannerFlag,
              precalc::ViewX,       precalc::ViewY,        precalc::InsetOffset,   precalc::TextX,
              precalc::TextY,       precalc::TextString,   video::OpenThreshold,   video::CloseThreshold,
              video::OpenPixelCount, video::ClosePixelCount, video::DissolveClosing, framework::FrameStep,
              framework::LastClock, parts::gFlowerView};
    }
    // For the text only the pointer is put back, not the characters it points to.
    void Put() const {
      precalc::PhaseU = phaseU;
      precalc::PhaseV = phaseV;
      framework::PartIndex = partIndex;
      parts::BannerFlag = bannerFlag;
      precalc::ViewX = viewX;
      precalc::ViewY = viewY;
      precalc::InsetOffset = insetOffset;
      precalc::TextX = textX;
      precalc::TextY = textY;
      precalc::TextString = text;
      video::OpenThreshold = open;
      video::CloseThreshold = close;
      video::OpenPixelCount = openCount;
      video::ClosePixelCount = closeCount;
      video::DissolveClosing = closing;
      framework::FrameStep = frameStep;
      framework::LastClock = lastClock;
      parts::gFlowerView = flower;
    }
  };
  Globals saved_{};
};

}  // namespace tunnel_test
