#include "precalc/layers.h"
#include "precalc/spread_sums.h"

#include <gtest/gtest.h>

#include "framework/lanes512.h"

#include <random>
#include <vector>

#include "precalc/layer_sums.h"
#include "precalc/pixel.h"
#include "precalc/polar_maps.h"
#include "precalc_fixture.h"
#include "support/forms.h"

namespace precalc {
namespace {

// 320 by 200 pixels, the part the layers draw. Some tests fill and compare 76800 pixels, which is
// 240 rows, so that a write below row 199 shows up as a difference.
constexpr int kLayerPixels = 64000;
constexpr int kMapEntries = 640 * 400;

// Sets the layer state for a test and puts the start values back afterwards.
class LayerTest : public precalc_test::ArenaTest {
 protected:
  void SetUp() override {
    ArenaTest::SetUp();
    BuildSine();
    PhaseU = 0;
    PhaseV = 0;
    ViewX = 0;
    ViewY = 0;
    InsetOffset = 0;
  }
  void TearDown() override {
    UseLayerCopies(nullptr, 0);
    PhaseU = 0;
    PhaseV = 0;
    ViewX = 10;
    ViewY = 10;
    InsetOffset = 0;
    ArenaTest::TearDown();
  }
  // A texture whose texel k holds k, so a picture shows which texel each pixel read.
  static std::vector<uint16_t> IndexTexture() {
    std::vector<uint16_t> t(65536);
    for (int i = 0; i < 65536; ++i) t[i] = static_cast<uint16_t>(i);
    return t;
  }
  uint16_t Pixel(int c, int r) { return arena().FrameBuffer[320 * r + c]; }
  void ExpectAsReference(LayerLoop* draw);
};

TEST_F(LayerTest, WarpedColumnTermRunsFromTheRightEdge) {
  // All map entries 0 and PhaseV 0: u stays 0 (Sine63[0] = 0) and v is the
  // column term's sine alone.
  const std::vector<uint16_t> texture = IndexTexture();
  // The expected table position is (64 - column) modulo 256: column 0 gives 64, column 65 gives
  // 255, and column 319 gives 64 - 319 + 256 = 1. The sine lands in v, the high byte of the texel
  // index, and a negative one wraps through the cast to a byte.
  DrawWarpedTunnel(texture.data());
  struct Case { int column, q; };
  const Case cases[] = {{0, 64}, {1, 63}, {64, 0}, {65, 255}, {200, 120}, {319, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(Pixel(c.column, 7), static_cast<uint8_t>(Sine63[c.q]) << 8) << "column " << c.column;
  // PhaseU is added to the table position: column 64 stood at 0 and now reads entry 10.
  PhaseU = 10;  // the phase moves the wave along the columns
  DrawWarpedTunnel(texture.data());
  EXPECT_EQ(Pixel(64, 0), static_cast<uint8_t>(Sine63[10]) << 8);
}

TEST_F(LayerTest, WarpedRowTermUsesTheUnwarpedU) {
  const std::vector<uint16_t> texture = IndexTexture();
  for (int i = 0; i < kMapEntries; ++i) arena().LargeTunnelMap[i] = 32;  // u 32, v 0
  struct Case { uint8_t phaseV; int u; };
  // The row term reads the sine at PhaseV plus the map's u of 32. PhaseV 0 gives entry 32, a sine
  // of 45; 32 gives entry 64, the peak of 63; 160 gives entry 192, which is -63, so u becomes 32 -
  // 63 = -31 and wraps to 225. Had the already warped u been used as the position, these sums
  // would not hold.
  for (const Case c : {Case{0, 32 + 45}, Case{32, 32 + 63}, Case{160, 256 + 32 - 63}}) {
    PhaseV = c.phaseV;
    DrawWarpedTunnel(texture.data());
    EXPECT_EQ(Pixel(64, 0), c.u) << "PhaseV " << +c.phaseV;  // column 64: no row warp
  }
}

TEST_F(LayerTest, ScrolledLayerCarriesFromUIntoV) {
  const std::vector<uint16_t> texture = IndexTexture();
  for (int i = 0; i < kMapEntries; ++i) arena().LargeTunnelMap[i] = 0x3401;  // v 0x34, u 1
  // Map entry and phases are added as one 16-bit number: 0x3401 + 0x00FF = 0x3500. Two separate
  // byte additions would lose the carry and give 0x3400.
  PhaseU = 255;
  AddTunnelLayer(texture.data());  // over black, AddSaturate passes the texel through
  EXPECT_EQ(Pixel(0, 0), 0x3500) << "u 1 + 255 gives column 0 and raises the row by one";
  PhaseU = 0;
  PhaseV = 0xD0;
  // The layer adds to the picture, so the 0x3500 of the first call has to go before the second.
  // Then 0x3401 + 0xD000 = 0x10401, of which 16 bits remain.
  std::fill(arena().FrameBuffer, arena().FrameBuffer + kLayerPixels, 0);
  AddTunnelLayer(texture.data());
  EXPECT_EQ(Pixel(5, 5), 0x0401) << "the row wraps modulo 256";
}

TEST_F(LayerTest, WindowOriginAndDiscOffset) {
  const std::vector<uint16_t> texture = IndexTexture();
  for (int i = 0; i < kMapEntries; ++i) {
    // With the entry number in the map, no phase and the index texture, a pixel shows the low 16
    // bits of the map position it was read from. The maps have 256000 entries, hence the casts in
    // the expected values.
    arena().LargeTunnelMap[i] = static_cast<uint16_t>(i);
    arena().LargeDiscMap[i] = static_cast<uint16_t>(i);
  }
  // AddDiscLayer takes no texture argument and reads this one from the arena.
  std::copy(texture.begin(), texture.end(), arena().TealMarbleTexture);
  // A step of ViewX moves the window two map entries and a step of ViewY one map row of 640, so
  // (7, 3) starts at entry 3 * 640 + 14 = 1934.
  ViewX = 7;
  ViewY = 3;
  AddTunnelLayer(texture.data());
  for (int r : {0, 1, 199})
    for (int c : {0, 1, 319}) EXPECT_EQ(Pixel(c, r), static_cast<uint16_t>(640 * (3 + r) + 14 + c)) << c << "," << r;
  std::fill(arena().FrameBuffer, arena().FrameBuffer + kLayerPixels, 0);
  ViewX = 0;
  ViewY = 0;
  AddDiscLayer();  // from entry 2048: three rows lower, 128 columns further right
  EXPECT_EQ(Pixel(0, 0), 3 * 640 + 128);
  EXPECT_EQ(Pixel(319, 199), static_cast<uint16_t>(2048 + 640 * 199 + 319));
}

TEST_F(LayerTest, AddSaturatesAndMixAverages) {
  // 0x8410 has red 16, green 32 and blue 16. Doubled they are 32, 64 and 32, each one above its
  // field's maximum, so the sum must stop at 0xFFFF instead of carrying into the next field. As
  // the texture has one colour, the map's contents do not matter here.
  std::vector<uint16_t> texture(65536, 0x8410);
  std::fill(arena().FrameBuffer, arena().FrameBuffer + kLayerPixels, 0x8410);
  AddTunnelLayer(texture.data());
  EXPECT_EQ(Pixel(100, 100), 0xFFFF);
  MixWarpedTunnel(texture.data());
  EXPECT_EQ(Pixel(100, 100), AverageMix(0x8410, 0xFFFF));
}

TEST_F(LayerTest, DrawThenMixClearsTheLowestBitOfEachField) {
  Noise(arena().LargeTunnelMap, kMapEntries, 11);
  std::vector<uint16_t> texture(65536);
  Noise(texture.data(), texture.size(), 12);
  PhaseU = 77;
  PhaseV = 201;
  // The last window of the map: it starts at column 320 and row 200 and ends on entry 255999.
  ViewX = 160;
  ViewY = 200;
  DrawWarpedTunnel(texture.data());
  const std::vector<uint16_t> drawn(arena().FrameBuffer, arena().FrameBuffer + kLayerPixels);
  MixWarpedTunnel(texture.data());
  // Mixing a texel with itself does not give it back: 0xF7DE lacks bits 0, 5 and 11, so 0xFFFF
  // becomes 0xF7DE. The single-pass halved layer compared further down relies on this result.
  for (int p = 0; p < kLayerPixels; ++p) ASSERT_EQ(arena().FrameBuffer[p], drawn[p] & 0xF7DE) << p;
}

// The stacked and twin tunnels' one pass against their layers drawn one by
// one at their windows; the view globals stay where the part left them.
TEST_F(LayerTest, TunnelStackDrawsTheLayersOneByOneWould) {
  Noise(arena().LargeTunnelMap, kMapEntries, 31);
  std::vector<uint16_t> drawn(65536), added(65536), mixed(65536);
  Noise(drawn.data(), drawn.size(), 32);
  Noise(added.data(), added.size(), 33);
  Noise(mixed.data(), mixed.size(), 34);
  PhaseU = 200;
  PhaseV = 7;
  const View a{85, 158}, b{58, 21}, c{160, 0};
  for (const bool mix : {false, true}) {
    // The seed is used again for the second run, so both start from the same 240 rows and the 40
    // rows below the layers can be compared as well.
    Noise(arena().FrameBuffer, 76800, 35);
    ViewX = a.x, ViewY = a.y;
    DrawWarpedTunnel(drawn.data());
    ViewX = b.x, ViewY = b.y;
    AddTunnelLayer(added.data());
    ViewX = c.x, ViewY = c.y;
    if (mix) MixWarpedTunnel(mixed.data());
    const std::vector<uint16_t> want(arena().FrameBuffer, arena().FrameBuffer + 76800);
    Noise(arena().FrameBuffer, 76800, 35);
    // Values that belong to none of the three windows. They show both that the stack takes its
    // windows from the arguments and that it leaves the globals alone.
    ViewX = 3, ViewY = 4;
    if (mix) DrawTunnelStack(drawn.data(), a, added.data(), b, mixed.data(), c);
    else DrawTunnelStack(drawn.data(), a, added.data(), b);
    ASSERT_TRUE(std::equal(want.begin(), want.end(), arena().FrameBuffer)) << "mix " << mix;
    EXPECT_EQ(ViewX, 3);
    EXPECT_EQ(ViewY, 4);
  }
}

TEST_F(LayerTest, InsetOverBlackIsABlackPictureInADarkBlueFrame) {
  // The offset counts bytes, 640 to a picture row and 2 to a pixel, so this puts the corner at
  // column 61, row 41. The inset is 160 by 100 with its one-pixel frame, which gives the last
  // column 220 and the last row 140.
  InsetOffset = 640 * 41 + 2 * 61;
  DrawInset();
  for (int r = 0; r < 240; ++r)
    for (int c = 0; c < 320; ++c) {
      const bool inside = r >= 41 && r <= 140 && c >= 61 && c <= 220;
      const bool frame = inside && (r == 41 || r == 140 || c == 61 || c == 220);
      ASSERT_EQ(Pixel(c, r), frame ? 0x0001 : 0) << c << "," << r;
    }
}

TEST_F(LayerTest, InsetShowsTheWholePictureNegatedAtHalfSize) {
  uint16_t* fb = arena().FrameBuffer;
  Noise(fb, 76800, 13);
  // The expected pixels come from this copy because the inset covers part of its own source:
  // source rows run to 196 and the inset starts at row 134. Reading the picture after some of the
  // inset had been written would give other values.
  const std::vector<uint16_t> before(fb, fb + 76800);
  InsetOffset = 640 * 134 + 2 * 100;  // low enough that rows 200-233 are cut off
  DrawInset();
  const uint16_t* scratch = arena().ScratchPicture;
  // The outermost rows and columns are left out, as the frame covers them. Inset pixel (j, i) is
  // source pixel (2j, 2i) subtracted from zero in 16 bits, so 0x0001 becomes 0xFFFF.
  for (int i = 1; i < 99; ++i)
    for (int j = 1; j < 159; ++j) {
      const uint16_t want = static_cast<uint16_t>(0u - before[320 * (2 * i) + 2 * j]);
      ASSERT_EQ(scratch[320 * (134 + i) + 100 + j], want) << i << "," << j;
      if (134 + i < 200) ASSERT_EQ(Pixel(100 + j, 134 + i), want) << i << "," << j;
    }
  EXPECT_EQ(scratch[320 * 233 + 100], 0x0001) << "the bottom frame row lands in ScratchPicture only";
  for (int p = 64000; p < 76800; ++p) ASSERT_EQ(fb[p], before[p]) << "row 200 and below are not copied back";
  // The pixel just left of the frame keeps its value.
  EXPECT_EQ(Pixel(99, 134), before[320 * 134 + 99]);
}

// The lane-wise add and mix of the fast layers against the per-pixel helpers,
// over every pair of pixels made of field values at the edges of saturation.
TEST_F(LayerTest, RowAddAndMixMatchThePixelHelpers) {
  std::vector<uint16_t> values;
  for (uint16_t r : {0, 1, 15, 16, 30, 31})
    for (uint16_t g : {0, 1, 31, 32, 62, 63})
      for (uint16_t b : {0, 1, 15, 16, 30, 31}) values.push_back(static_cast<uint16_t>(r << 11 | g << 5 | b));
  const int n = static_cast<int>(values.size());
  for (const uint16_t t : values) {
    const std::vector<uint16_t> texels(values.size(), t);
    std::vector<uint16_t> sum = values, mix = values;
    fast::AddSaturateRow(sum.data(), texels.data(), n);
    fast::AverageMixRow(mix.data(), texels.data(), n);
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(sum[i], AddSaturate(t, values[i])) << std::hex << t << " " << values[i];
      ASSERT_EQ(mix[i], AverageMix(t, values[i])) << std::hex << t << " " << values[i];
      // The two-pixel forms of the DOS build, with a different pair in each half.
      const uint16_t u = values[(i * 7 + 3) % n];
      const uint32_t a = t | static_cast<uint32_t>(u) << 16, b = values[i] | static_cast<uint32_t>(t) << 16;
      ASSERT_EQ(AddSaturatePair(a, b), AddSaturate(t, values[i]) | static_cast<uint32_t>(AddSaturate(u, t)) << 16)
          << std::hex << a << " " << b;
      ASSERT_EQ(AverageMixPair(a, b), AverageMix(t, values[i]) | static_cast<uint32_t>(AverageMix(u, t)) << 16)
          << std::hex << a << " " << b;
    }
  }
}

#if HORIZON_FORMS_I386
// The i486 sum that reads the picture's pair from memory, over every pair of
// the saturation-edge pixels in either half.
uint32_t AddSaturatePairFromMemory(uint32_t texels, uint32_t pixels) {
  uint32_t a = texels, b, x, y;
  asm(HORIZON_ADD_SATURATE_PAIR_FROM_MEMORY_I386("%[m]")
      : [a] "+r"(a), [b] "=&r"(b), [x] "=&r"(x), [y] "=&r"(y)
      : [m] "m"(pixels)
      : "cc");
  return x;
}

TEST_F(LayerTest, AssemblySumFromMemoryMatchesThePixelHelper) {
  std::vector<uint16_t> values;
  for (uint16_t r : {0, 1, 15, 16, 30, 31})
    for (uint16_t g : {0, 1, 31, 32, 62, 63})
      for (uint16_t b : {0, 1, 15, 16, 30, 31}) values.push_back(static_cast<uint16_t>(r << 11 | g << 5 | b));
  const size_t n = values.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      const uint16_t t = values[i], p = values[j], u = values[(i * 7 + j) % n], q = values[(j * 5 + i + 1) % n];
      const uint32_t want = AddSaturate(t, p) | static_cast<uint32_t>(AddSaturate(u, q)) << 16;
      ASSERT_EQ(AddSaturatePairFromMemory(t | static_cast<uint32_t>(u) << 16, p | static_cast<uint32_t>(q) << 16), want)
          << std::hex << t << "+" << p << " " << u << "+" << q;
    }
}
#endif

#if defined(__x86_64__)
// The AVX-512 pieces, 32 or 64 lanes to a call, for the test below.
HORIZON_TARGET_WIDE void WideCombine(const uint16_t* a, const uint16_t* b, uint16_t* sum, uint16_t* mix) {
  const __m512i x = _mm512_loadu_si512(a), y = _mm512_loadu_si512(b);
  _mm512_storeu_si512(sum, framework::lanes512::AddSaturate565(x, y));
  _mm512_storeu_si512(mix, framework::lanes512::AverageMix565(x, y));
}
HORIZON_TARGET_WIDE void WideLookUps(const uint8_t* table, const uint8_t* bytes, uint8_t* looked, const uint16_t* words,
                                  uint16_t* lowLooked) {
  const framework::lanes512::ByteTable t = framework::lanes512::LoadByteTable(table);
  _mm512_storeu_si512(looked, framework::lanes512::LookUpBytes(t, _mm512_loadu_si512(bytes)));
  _mm512_storeu_si512(lowLooked, framework::lanes512::LookUpLowBytes(t, _mm512_loadu_si512(words)));
}
HORIZON_TARGET_WIDE void WideGather(const uint16_t* texture, const uint16_t* index, uint16_t* texels) {
  _mm512_storeu_si512(texels, framework::lanes512::GatherTexels(texture, _mm512_loadu_si512(index)));
}

// Against the per-pixel helpers over the saturation-edge pixels; the byte
// tables over every index, each half of the table from both kinds of lane;
// the gathers at both ends of a texture that is exactly 128 KB.
TEST_F(LayerTest, WideLanesMatchThePlainForms) {
  if (!framework::Runs(framework::Tier::Wide)) GTEST_SKIP() << "this CPU has no AVX-512 (F, BW, VL, VBMI)";
  std::vector<uint16_t> values;
  for (uint16_t r : {0, 1, 15, 16, 30, 31})
    for (uint16_t g : {0, 1, 31, 32, 62, 63})
      for (uint16_t b : {0, 1, 15, 16, 30, 31}) values.push_back(static_cast<uint16_t>(r << 11 | g << 5 | b));
  const size_t n = values.size();  // 216
  for (size_t shift = 0; shift < n; ++shift)
    for (size_t i = 0; i < n; i += 32) {
      uint16_t a[32], b[32], sum[32], mix[32];
      for (size_t k = 0; k < 32; ++k) a[k] = values[(i + k) % n], b[k] = values[(i + k + shift) % n];
      WideCombine(a, b, sum, mix);
      for (size_t k = 0; k < 32; ++k) {
        ASSERT_EQ(sum[k], AddSaturate(a[k], b[k])) << std::hex << a[k] << " " << b[k];
        ASSERT_EQ(mix[k], AverageMix(a[k], b[k])) << std::hex << a[k] << " " << b[k];
      }
    }
  std::mt19937 rng(41);
  uint8_t table[256];
  for (uint8_t& t : table) t = static_cast<uint8_t>(rng());
  for (int from = 0; from < 256; from += 64) {
    uint8_t bytes[64], looked[64];
    uint16_t words[32], lowLooked[32];
    for (int k = 0; k < 64; ++k) bytes[k] = static_cast<uint8_t>(from + (k * 37) % 64);
    for (int k = 0; k < 32; ++k) words[k] = static_cast<uint16_t>((rng() & 0xFF00) | bytes[2 * k + (from / 64) % 2]);
    WideLookUps(table, bytes, looked, words, lowLooked);
    for (int k = 0; k < 64; ++k) ASSERT_EQ(looked[k], table[bytes[k]]) << +bytes[k];
    for (int k = 0; k < 32; ++k)
      ASSERT_EQ(lowLooked[k], (words[k] & 0xFF00) | table[words[k] & 0xFF]) << std::hex << words[k];
  }
  std::vector<uint16_t> texture(65536);
  Noise(texture.data(), texture.size(), 42);
  uint16_t index[32], texels[32];
  for (int round = 0; round < 64; ++round) {
    for (uint16_t& i : index) i = static_cast<uint16_t>(rng());
    if (round == 0) index[0] = 0, index[1] = 1, index[30] = 65534, index[31] = 65535;
    WideGather(texture.data(), index, texels);
    for (int k = 0; k < 32; ++k) ASSERT_EQ(texels[k], texture[index[k]]) << index[k];
  }
}
#endif

// Every form of the layer loops over noisy maps, textures and pictures: fixed
// states at the edges of the phases and windows, then random ones, for each
// layer alone and for stacks; and the inset's.
TEST_F(LayerTest, EveryFormDrawsAsTheReference) {
  formtest::ForEachForm(LayerForms(), [&](LayerLoop* draw) { ExpectAsReference(draw); });
}

void LayerTest::ExpectAsReference(LayerLoop* draw) {
  Noise(arena().LargeTunnelMap, 2 * kMapEntries, 21);  // both large maps
  std::vector<uint16_t> texture(65536);
  Noise(texture.data(), texture.size(), 22);
  struct State { uint8_t u, v; const uint16_t* map; };
  const uint16_t* tunnel = arena().LargeTunnelMap;
  const uint16_t* disc = arena().LargeDiscMap + 2048 + 640 * 197 + 320;  // the disc layer's last window
  std::vector<State> states = {{0, 0, tunnel}, {255, 1, tunnel}, {13, 250, disc}, {128, 64, tunnel + 640 * 200 + 320}};
  std::mt19937 rng(26);
  for (int i = 0; i < 6; ++i) {
    const int x = static_cast<int>(rng() % 161), y = static_cast<int>(rng() % 201);
    states.push_back({static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), tunnel + 640 * y + 2 * x});
  }
  enum Kind { kDraw, kMix, kScrolled, kSelfMixed };
  for (const State s : states) {
    PhaseU = s.u;
    PhaseV = s.v;
    for (const Kind kind : {kDraw, kMix, kScrolled, kSelfMixed}) {
      LayerStack layer;
      if (kind == kScrolled) layer = {.addedMap = s.map, .addedTexture = texture.data()};
      else if (kind == kMix) layer = {.mixedMap = s.map, .mixedTexture = texture.data()};
      else layer = {.drawnMap = s.map, .drawnTexture = texture.data(), .halved = kind == kSelfMixed};
      Noise(arena().FrameBuffer, 76800, 23);
      if (kind == kScrolled) {
        reference::ScrolledLayer(s.map, texture.data());
      } else {
        reference::WarpedLayer(s.map, texture.data(), kind == kMix);
        if (kind == kSelfMixed) reference::WarpedLayer(s.map, texture.data(), true);
      }
      const std::vector<uint16_t> want(arena().FrameBuffer, arena().FrameBuffer + 76800);
      Noise(arena().FrameBuffer, 76800, 23);
      draw(layer);
      ASSERT_TRUE(std::equal(want.begin(), want.end(), arena().FrameBuffer))
          << "kind " << kind << " phases " << +s.u << "," << +s.v << " entry " << s.map - tunnel;
    }
  }
  // Stacks of layers at three windows of the tunnel map, drawn in one pass.
  auto window = [&] { return tunnel + 640 * static_cast<int>(rng() % 201) + 2 * static_cast<int>(rng() % 161); };
  auto expectStack = [&](const LayerStack& stack, uint32_t seed) {
    Noise(arena().FrameBuffer, 76800, seed);
    reference::DrawLayers(stack);
    const std::vector<uint16_t> want(arena().FrameBuffer, arena().FrameBuffer + 76800);
    Noise(arena().FrameBuffer, 76800, seed);
    draw(stack);
    return std::equal(want.begin(), want.end(), arena().FrameBuffer);
  };
  for (int i = 0; i < 6; ++i) {
    PhaseU = static_cast<uint8_t>(rng());
    PhaseV = static_cast<uint8_t>(rng());
    std::vector<uint16_t> added(65536), mixed(65536);
    Noise(added.data(), added.size(), 27 + i);
    Noise(mixed.data(), mixed.size(), 37 + i);
    LayerStack stack{window(), texture.data(), window(), added.data(), i % 2 ? window() : nullptr, mixed.data()};
    if (i == 0) stack.mixedMap = stack.addedMap = stack.drawnMap;  // all three at one window
    ASSERT_TRUE(expectStack(stack, 28)) << "stack " << i << " phases " << +PhaseU << "," << +PhaseV;
  }
  // The twin and stacked tunnels' stacks over the arena's textures once
  // their copies are made (with the clamp tables and packed); then each drawn
  // texture in the other's stack, a mixed texture without a copy, and the
  // drawn and added textures swapped.
  framework::WorkArena& a = arena();
  uint16_t* const textures[] = {a.MarbleTexture, a.TealMarbleTexture, a.NebulaTexture, a.MixTexture};
  for (int k = 0; k < 4; ++k) Noise(textures[k], 65536, 51 + k);
  std::vector<uint8_t> copies(kLayerCopiesBytes);
  struct Copied { const uint16_t *drawn, *added, *mixed; };
  const Copied copied[] = {{a.TealMarbleTexture, a.NebulaTexture, nullptr},
                           {a.MarbleTexture, a.NebulaTexture, a.MixTexture},
                           {a.MarbleTexture, a.NebulaTexture, nullptr},
                           {a.TealMarbleTexture, a.NebulaTexture, a.MixTexture},
                           {a.MarbleTexture, a.NebulaTexture, texture.data()},
                           {a.NebulaTexture, a.TealMarbleTexture, a.MixTexture}};
  MakeSaturatedSums();
  for (const uint32_t bytes : {kLayerCopiesBytes, kPackedLayerCopiesBytes}) {
    UseLayerCopies(copies.data(), bytes);
    for (int i = 0; i < 12; ++i) {
      const Copied& c = copied[i % 6];
      PhaseU = static_cast<uint8_t>(rng());
      PhaseV = static_cast<uint8_t>(rng());
      const LayerStack stack{window(), c.drawn, window(), c.added, c.mixed ? window() : nullptr, c.mixed};
      ASSERT_TRUE(expectStack(stack, 58))
          << bytes << " bytes of copies, stack " << i << " phases " << +PhaseU << "," << +PhaseV;
    }
  }
  UseLayerCopies(nullptr, 0);
}

// The layers drawn from the sum tables (the forms that have them) against
// the reference, over noisy textures, maps and pictures: the marbles added,
// MixTexture mixed with itself; a texture the tables were not made from, and
// no tables, as the pairs draw them.
TEST_F(LayerTest, EveryFormDrawsFromTheLayerTablesAsTheReference) {
  Noise(arena().LargeTunnelMap, 2 * kMapEntries, 51);
  Noise(arena().MarbleTexture, 65536, 52);
  Noise(arena().TealMarbleTexture, 65536, 53);
  Noise(arena().MixTexture, 65536, 56);
  std::vector<uint16_t> other(65536);
  Noise(other.data(), other.size(), 54);
  std::vector<uint32_t> tables(kLayerSumTableBytes / 4);
  struct Case { bool halved; uint8_t u, v; int x, y; const uint16_t* texture; bool tables; };
  const Case cases[] = {{false, 0, 0, 0, 0, arena().MarbleTexture, true},
                        {false, 255, 255, 160, 200, arena().TealMarbleTexture, true},
                        {false, 13, 250, 85, 100, arena().MarbleTexture, true},
                        {false, 128, 1, 7, 3, other.data(), true},
                        {false, 77, 9, 30, 150, arena().MarbleTexture, false},
                        {true, 0, 0, 0, 0, arena().MixTexture, true},
                        {true, 201, 77, 160, 200, arena().MixTexture, true},
                        {true, 5, 255, 33, 91, other.data(), true},
                        {true, 90, 180, 85, 85, arena().MixTexture, false}};
  UseLayerSumTables(tables.data());
  for (const Case& c : cases) {
    UseLayerSumTables(c.tables ? tables.data() : nullptr);
    PhaseU = c.u;
    PhaseV = c.v;
    const uint16_t* map = arena().LargeTunnelMap + 640 * c.y + 2 * c.x;
    const LayerStack layer = c.halved ? LayerStack{.drawnMap = map, .drawnTexture = c.texture, .halved = true}
                                      : LayerStack{.addedMap = map, .addedTexture = c.texture};
    Noise(arena().FrameBuffer, 76800, 55);
    reference::DrawLayers(layer);
    const std::vector<uint16_t> want(arena().FrameBuffer, arena().FrameBuffer + 76800);
    formtest::ForEachForm(LayerForms(), [&](LayerLoop* draw) {
      Noise(arena().FrameBuffer, 76800, 55);
      draw(layer);
      ASSERT_TRUE(std::equal(want.begin(), want.end(), arena().FrameBuffer))
          << "halved " << c.halved << " phases " << +c.u << "," << +c.v << " window " << c.x << "," << c.y;
    });
    if (HasFatalFailure()) break;
  }
  UseLayerSumTables(nullptr);
}

// The word tunnel's layer drawn where the inset does not cover it, then the
// inset, against both in full: insets at the picture's edges, at odd columns,
// running past row 200, at an odd offset and outside.
TEST_F(LayerTest, LayerUnderTheInsetThenTheInsetAsBothInFull) {
  Noise(arena().LargeTunnelMap, kMapEntries, 71);
  Noise(arena().MixTexture, 65536, 72);
  std::vector<uint32_t> tables(kLayerSumTableBytes / 4);
  const int32_t offsets[] = {640 * 41 + 2 * 61, 0, 640 * 99 + 2 * 160, 640 * 150 + 2 * 3, 640 * 7 + 2 * 161, 640 * 60 + 97,
                             -640 * 3};
  for (const bool withTables : {false, true}) {
    UseLayerSumTables(withTables ? tables.data() : nullptr);
    for (const int32_t offset : offsets) {
      PhaseU = static_cast<uint8_t>(offset * 7);
      PhaseV = static_cast<uint8_t>(offset * 3);
      ViewX = 85;
      ViewY = 62;
      InsetOffset = offset;
      Noise(arena().FrameBuffer, 76800, 73);
      Noise(arena().ScratchPicture, 76800, 74);
      reference::DrawLayers({.drawnMap = arena().LargeTunnelMap + 640 * 62 + 170, .drawnTexture = arena().MixTexture,
                             .halved = true});
      reference::DrawInset();
      const std::vector<uint16_t> fb(arena().FrameBuffer, arena().FrameBuffer + 76800);
      const std::vector<uint16_t> scratch(arena().ScratchPicture, arena().ScratchPicture + 76800);
      Noise(arena().FrameBuffer, 76800, 73);
      Noise(arena().ScratchPicture, 76800, 74);
      DrawSelfMixedWarpedTunnel(arena().MixTexture, offset);
      DrawInset();
      ASSERT_TRUE(std::equal(fb.begin(), fb.end(), arena().FrameBuffer)) << offset << " tables " << withTables;
      ASSERT_TRUE(std::equal(scratch.begin(), scratch.end(), arena().ScratchPicture)) << offset;
    }
  }
  UseLayerSumTables(nullptr);
}

// The inset at offsets inside, across and outside the picture and the
// scratch copy's ends.
TEST_F(LayerTest, EveryInsetFormAsTheReference) {
  std::mt19937 rng(29);
  std::vector<int32_t> offsets = {0, 640 * 41 + 122, 640 * 134 + 268, 640 * 139 + 2, -640, 157000, 1, -64001};
  for (int i = 0; i < 4; ++i) offsets.push_back(static_cast<int32_t>(rng() % 160000) - 1000);
  for (int32_t offset : offsets) {
    InsetOffset = offset;
    Noise(arena().FrameBuffer, 76800, 24);
    Noise(arena().ScratchPicture, 76800, 25);
    reference::DrawInset();
    const std::vector<uint16_t> fb(arena().FrameBuffer, arena().FrameBuffer + 78848);
    const std::vector<uint16_t> scratch(arena().ScratchPicture, arena().ScratchPicture + 78848);
    formtest::ForEachForm(InsetForms(), [&](InsetLoop* inset) {
      Noise(arena().FrameBuffer, 76800, 24);
      Noise(arena().ScratchPicture, 76800, 25);
      inset();
      ASSERT_TRUE(std::equal(fb.begin(), fb.end(), arena().FrameBuffer)) << offset;
      ASSERT_TRUE(std::equal(scratch.begin(), scratch.end(), arena().ScratchPicture)) << offset;
    });
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace precalc
