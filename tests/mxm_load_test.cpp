/*
 * Builds small modules, loads them into a virtual machine's memory, and checks what loading leaves
 * in the work area and in the module's own bytes. One fixture supplies the common module, and a
 * parameterized one adds sample data to it. Loading writes on both sides: the player's record gets
 * settings, tables and addresses, while delta samples are decoded inside the module. A test that
 * loads the same buffer again must therefore not rebuild it first.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "mxm_player_fixture.h"
#include "music/music.h"
#include "music/player.h"

namespace mxmtest {
namespace {

using music::MxmHeader;

class MxmLoad : public PlayerFixture {
 protected:
  // Flag 0x04 marks the samples as deltas, and loading clears it once they are decoded; 0x01 has
  // to survive the load.
  static Module TwoPartSongs() {
    Module m;
    m.patterns.push_back(Pattern(1));
    m.patterns.push_back(Pattern(2));
    m.orders = {1, 0};
    m.instruments.push_back(Instrument::Simple(0, 0));
    m.flags = 0x01 | 0x04;
    return m;
  }
};

// The top four bits act as an exponent and the low twelve as a fraction: 5 is 4 * 1.25, giving
// 0x9400. Entry 256 would need exponent 15, so it is held at 0xEFFF.
TEST_F(MxmLoad, VolumeTableRows) {
  Module m = TwoPartSongs();
  ASSERT_EQ(Load(m), 1u);
  const struct {
    int i;
    uint16_t v;
  } rows[] = {{0, 0},       {1, 0x7000},   {2, 0x8000},   {3, 0x8800},   {64, 0xD000},
              {128, 0xE000}, {192, 0xE800}, {255, 0xEFE0}, {256, 0xEFFF}, {5, 0x9400}};
  for (const auto& r : rows) EXPECT_EQ(V(S().volumeTable[r.i]), r.v) << "entry " << r.i;
}

TEST_F(MxmLoad, SetsUpTheRecordAndTurnsOffsetsIntoAddresses) {
  Module m = TwoPartSongs();
  ASSERT_EQ(Load(m, 0x240), 1u);
  EXPECT_EQ(music::gPlayerSlot, kWorkArea);
  EXPECT_EQ(V(S().maxCounts), 65536u);
  EXPECT_EQ(V(S().masterVolume), 64);
  EXPECT_EQ(V(S().gusPort), 0x240u);
  EXPECT_EQ(V(S().header.channelCount), 4u);
  EXPECT_EQ(V(S().header.patterns[0]), kModuleAt + m.layout.patterns[0]);
  EXPECT_EQ(V(S().header.patterns[1]), kModuleAt + m.layout.patterns[1]);
  EXPECT_EQ(V(S().header.instruments[0]), kModuleAt + m.layout.instruments[0]);
  // An offset of 0 is the module's own address, not a null pointer.
  EXPECT_EQ(V(S().header.patterns[255]), kModuleAt);
  EXPECT_EQ(V(S().header.instruments[127]), kModuleAt);
  // The module's own header keeps its offsets.
  const auto* own = reinterpret_cast<const MxmHeader*>(ModuleBytes());
  EXPECT_EQ(V(own->patterns[0]), m.layout.patterns[0]);
}

TEST_F(MxmLoad, ClearsTheFirst16KOfTheWorkArea) {
  // The fill runs past 16384 so that the byte just after the cleared area can show it was not
  // touched.
  std::memset(machine.Ptr(kWorkArea), 0xAA, 20000);
  Module m = TwoPartSongs();
  ASSERT_EQ(Load(m), 1u);
  const uint8_t* area = machine.Ptr(kWorkArea);
  // The scan starts at the interrupt stack because loading fills record fields in front of it with
  // non-zero values.
  const uint8_t* stack = reinterpret_cast<const uint8_t*>(&S().interruptStack);
  for (const uint8_t* p = stack; p < area + 16384; ++p) ASSERT_EQ(*p, 0) << "at " << (p - area);
  EXPECT_EQ(area[16384], 0xAA);
}

TEST_F(MxmLoad, WrongMagicIsRefusedAndLeavesTheRecordBare) {
  Module m = TwoPartSongs();
  m.samples8 = {1, 2, 3};
  file = m.Build();
  file[3] = 1;  // "MXM" and a non-zero byte
  std::memcpy(machine.Ptr(kModuleAt), file.data(), file.size());
  std::memset(machine.Ptr(kWorkArea), 0xAA, 16384);
  // Called directly, since Load expects the module check to pass. The limit of 30000 differs from
  // Load's 65536, which shows that the argument itself is stored.
  EXPECT_EQ(music::LoadModule(kWorkArea, 30000, kModuleAt, 0x220), 0u);
  EXPECT_EQ(V(S().maxCounts), 30000u);
  EXPECT_EQ(V(S().masterVolume), 64);
  EXPECT_EQ(V(S().gusPort), 0x220u);
  EXPECT_EQ(V(S().header.channelCount), 0u);
  EXPECT_EQ(V(S().volumeTable[1]), 0);
  const auto* own = reinterpret_cast<const MxmHeader*>(ModuleBytes());
  EXPECT_EQ(V(own->flags) & 0x04, 0x04);  // nothing decoded
  // Summing the deltas 1, 2, 3 would have left 6 here.
  EXPECT_EQ(ModuleBytes()[m.layout.sampleOffset + 2], 3);
}

struct DeltaCase {
  const char* name;
  // Both lists hold decoded values; the test turns them into deltas when it builds the module.
  std::vector<uint8_t> bytes;
  std::vector<uint16_t> words;
};

class MxmDelta : public MxmLoad, public ::testing::WithParamInterface<DeltaCase> {};

// Decoding runs through each whole part, across sample boundaries, and the
// 16-bit part starts right after the 8-bit part whatever its length.
TEST_P(MxmDelta, DecodesInPlaceOnce) {
  const DeltaCase& c = GetParam();
  Module m = TwoPartSongs();
  m.samples8 = Module::Deltas8(c.bytes);
  m.samples16 = Module::Deltas16(c.words);
  ASSERT_EQ(Load(m), 1u);
  const uint8_t* block = ModuleBytes() + m.layout.sampleOffset;
  auto expectDecoded = [&] {
    for (size_t i = 0; i < c.bytes.size(); ++i) EXPECT_EQ(block[i], c.bytes[i]) << "byte " << i;
    for (size_t i = 0; i < c.words.size(); ++i) {
      // Words are read bytewise because an odd byte count puts them at odd addresses.
      const uint8_t* w = block + c.bytes.size() + 2 * i;
      EXPECT_EQ(w[0] | (w[1] << 8), c.words[i]) << "word " << i;
    }
  };
  expectDecoded();
  EXPECT_EQ(reinterpret_cast<const MxmHeader*>(ModuleBytes())->flags, 0x01);
  // The second load of the same buffer finds the bit clear.
  ASSERT_EQ(music::LoadModule(kWorkArea, 65536, kModuleAt, 0), 1u);
  expectDecoded();
}

// Sums wrap: from 250 to 3 the delta is 9, as 259 is 3 modulo 256.
INSTANTIATE_TEST_SUITE_P(
    Parts, MxmDelta,
    ::testing::Values(DeltaCase{"BothParts", {10, 250, 3, 200, 0, 7}, {1000, 65000, 12, 40000}},
                      DeltaCase{"NoBytes", {}, {0x8000, 0x7FFF, 1}},
                      DeltaCase{"NoWords", {1, 255, 128}, {}},
                      DeltaCase{"OddByteCount", {5, 6, 7}, {0xFFFF, 0x0001}}),
    [](const auto& info) { return info.param.name; });

TEST_F(MxmLoad, PlainSamplesAreLeftAlone) {
  Module m = TwoPartSongs();
  m.flags = 0x01;
  m.samples8 = {10, 20, 30};
  ASSERT_EQ(Load(m), 1u);
  const uint8_t* block = ModuleBytes() + m.layout.sampleOffset;
  // Decoding by mistake would give 30 and 60 here; the first byte would be 10 either way.
  EXPECT_EQ(block[1], 20);
  EXPECT_EQ(block[2], 30);
}

}  // namespace
}  // namespace mxmtest
