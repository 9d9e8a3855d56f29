#include <gtest/gtest.h>

#include "platform/host/archive.h"
#include "platform/services/extender.h"
#include "platform/machine.h"

namespace platform {
namespace {

TEST(Archive, RoundTripAndTheLoadServiceSearchesItFirst) {
  std::vector<uint8_t> program(1000, 0xCC);
  // 70000 bytes is more than 16 bits can count, so a size cut to 16 bits would show.
  const ArchiveFiles files = {{"module.mxm", {1, 2, 3}}, {"ball.raw", std::vector<uint8_t>(70000, 7)}};
  AppendArchive(program, files);
  const ArchiveFiles back = ReadArchive(program);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back, files);
  // The directory is not stored in the clear.
  const std::string text(program.begin(), program.end());
  EXPECT_EQ(text.find("module.mxm"), std::string::npos);

  Machine m;
  m.extender().SetArchive(back);
  uint32_t addr = 0, size = 0;
  ASSERT_TRUE(m.extender().LoadFile("module.mxm", addr, size));
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(m.Ptr(addr)[2], 3);
}

TEST(Archive, DamagedOrMissingArchiveReadsAsNone) {
  std::vector<uint8_t> program(100, 0);
  EXPECT_TRUE(ReadArchive(program).empty());
  AppendArchive(program, {{"a", {1, 2, 3, 4}}});
  std::vector<uint8_t> cut(program.begin() + 50, program.end());  // offsets now point past the start
  EXPECT_TRUE(ReadArchive(cut).empty());
  // cut was a copy, so program is still whole here and this byte is its only damage.
  program[program.size() - 5] = 0xFF;  // directory size out of range
  EXPECT_TRUE(ReadArchive(program).empty());
}

// A directory whose entries all name the whole of the files' bytes: each
// entry lies inside, but together they claim many times what is there.
TEST(Archive, EntriesClaimingTheSameBytesReadAsNone) {
  std::vector<uint8_t> program(64, 0x90);
  AppendArchive(program, {{"a", std::vector<uint8_t>(1000, 1)}, {"b", std::vector<uint8_t>(1000, 2)}});
  const size_t trailer = program.size() - kArchiveTrailer, dir = trailer - 2 * kArchiveEntry;
  EXPECT_EQ(ReadArchive(program).size(), 2u);
  std::vector<uint8_t> entries(program.begin() + dir, program.begin() + trailer);
  ScrambleDirectory(entries.data(), entries.size());
  for (size_t e = 0; e < 2; ++e)  // each from offset 0, the program, to the directory
    for (int i = 0; i < 8; ++i)
      entries[e * kArchiveEntry + kArchiveName + i] = static_cast<uint8_t>((i < 4 ? 0 : dir) >> (8 * (i % 4)));
  ScrambleDirectory(entries.data(), entries.size());
  std::copy(entries.begin(), entries.end(), program.begin() + dir);
  EXPECT_TRUE(ReadArchive(program).empty());
}

}  // namespace
}  // namespace platform
