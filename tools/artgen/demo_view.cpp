/*
 * Builds the textures, maps and sprites in one static arena, then composes frames in that arena's
 * frame buffer and hands back copies. BuildDemoArena has to run before the frame functions, which
 * read their sources through framework::gArena. The frame functions share that one buffer and the
 * global layer state, so a new frame replaces the last, while vectors already returned keep their
 * pixels.
 */
#include "demo_view.h"

#include "framework/work_arena.h"
#include "support/arena.h"
#include "parts/relief_builder.h"
#include "precalc/layers.h"
#include "precalc/pixel.h"
#include "precalc/polar_maps.h"
#include "precalc/text.h"
#include "precalc/textures.h"
#include "video/overlays.h"

namespace artgen {
namespace {

constexpr int kPicturePixels = 320 * 200;

support::ArenaBlock& Block() {
  static support::ArenaBlock block;
  return block;
}

std::vector<uint16_t> Frame() { return Grab(framework::gArena.FrameBuffer, kPicturePixels); }

// Phases wrap to a byte, so 256 becomes 0 and -1 becomes 255; the view position is stored
// unchanged.
void SetLayerState(int phaseU, int phaseV, int viewX, int viewY) {
  precalc::PhaseU = static_cast<uint8_t>(phaseU);
  precalc::PhaseV = static_cast<uint8_t>(phaseV);
  precalc::ViewX = viewX;
  precalc::ViewY = viewY;
}

}  // namespace

void BuildDemoArena(const Artwork& art) {
  Block().Clear();  // the start-up clears the arena
  Block().Use();
  const framework::WorkArena& a = framework::gArena;
  // Named copies keep the bytes alive while the steps below read them through data().
  const std::vector<uint8_t> marble = art.marble.Bytes(), nebula = art.nebula.Bytes();
  const std::vector<uint8_t> banner = art.banner.Bytes(), emblem = art.emblem.Bytes();

  // The precalculation's texture and map steps, in their order.
  precalc::BuildTexture(a.MarbleTexture, marble.data());
  precalc::BlurTexture(a.MarbleTexture);
  precalc::BuildTexture(a.NebulaTexture, nebula.data());
  precalc::BuildSoftTexture(a.SoftMarbleTexture, marble.data());
  precalc::CopyRow254(a.SoftMarbleTexture);
  precalc::BlurTexture(a.SoftMarbleTexture);
  precalc::MixTextures();
  precalc::StripRed();
  precalc::ConvertPicture(a.BannerSprite, banner.data(), 320 * 64);
  precalc::ConvertPicture(a.EmblemSprite, emblem.data(), 96 * 96);
  precalc::BuildSmallMaps();
  precalc::BuildLargeMaps();
  precalc::BuildSine();
  // The relief picture carries the banner; it runs with the start-up layer state.
  SetLayerState(0, 0, 10, 10);
  // Set again on each build, so a rebuild starts from the same seed as the first.
  parts::ReliefSeed = 0x1111;
  parts::BuildRelief();
}

std::vector<uint16_t> Grab(const uint16_t* pixels, int count) { return {pixels, pixels + count}; }

std::vector<uint16_t> TitleFrame(const Artwork& art, int phaseU, int phaseV, int stage) {
  const framework::WorkArena& a = framework::gArena;
  // The title tunnel's background: a warped marble tunnel plus the turning
  // nebula disc, whose blue field warps the next pixel.
  unsigned w = 0;
  // Pixels must run in order, because w carries over from the pixel before, even across row ends:
  // pixel 320 is bent by pixel 319.
  for (int p = 0; p < kPicturePixels; ++p) {
    const unsigned m = a.SmallTunnelMap[p];
    const unsigned u = m & 255;
    const unsigned v = ((m >> 8) + static_cast<unsigned>(precalc::Sine63[(w + static_cast<unsigned>(phaseU)) & 255])) & 255;
    const unsigned uw = (u + static_cast<unsigned>(precalc::Sine63[(u + static_cast<unsigned>(phaseV)) & 255])) & 255;
    // Row and column share one index: phases U=3 and V=2 add 515, two rows of 256 and three
    // texels. The mask wraps it within 65536 texels.
    const unsigned k = (a.SmallDiscMap[p] + static_cast<unsigned>(phaseV * 256 + phaseU)) & 0xFFFF;
    const uint16_t b = a.NebulaTexture[k];
    w = b & 31;
    a.FrameBuffer[p] = precalc::AddSaturate(a.MarbleTexture[v * 256 + uw], b);
  }
  // Any stage other than 0 gets the emblem and title.
  if (stage == 0) {
    video::OverlayBand();
  } else {
    video::OverlaySquare();
    precalc::TextX = 39;
    precalc::TextY = 160;
    precalc::TextString = "quartz{horizon$";
    precalc::DrawTextInverted(art.font.data());
  }
  return Frame();
}

std::vector<uint16_t> TunnelFrame(const uint16_t* texture, int phaseU, int phaseV) {
  SetLayerState(phaseU, phaseV, 80, 100);
  precalc::DrawWarpedTunnel(texture);
  return Frame();
}

std::vector<uint16_t> StackedFrame(int phaseU, int phaseV) {
  const framework::WorkArena& a = framework::gArena;
  SetLayerState(phaseU, phaseV, 60, 80);
  precalc::DrawWarpedTunnel(a.MarbleTexture);
  SetLayerState(phaseU, phaseV, 90, 110);
  precalc::AddTunnelLayer(a.NebulaTexture);
  // Averaging comes last, so the mix is weighed against the sum of the first two layers; swapping
  // it with the add would change the picture.
  SetLayerState(phaseU, phaseV, 75, 95);
  precalc::MixWarpedTunnel(a.MixTexture);
  return Frame();
}

std::vector<uint16_t> TwinFrame(int phaseU, int phaseV) {
  const framework::WorkArena& a = framework::gArena;
  // Each layer gets its own view position but the same phases, so the two tunnels sit apart yet
  // move together.
  SetLayerState(phaseU, phaseV, 50, 120);
  precalc::DrawWarpedTunnel(a.TealMarbleTexture);
  SetLayerState(phaseU, phaseV, 110, 80);
  precalc::AddTunnelLayer(a.NebulaTexture);
  return Frame();
}

}  // namespace artgen
