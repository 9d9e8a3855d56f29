/*
 * Checks that files appended to a program image come back unchanged, that the extender's LoadFile
 * finds them once SetArchive has been given them, and that an image with no archive or a damaged
 * one yields an empty list.
 */
#include <gtest/gtest.h>

#include "platform/archive.h"
#include "platform/extender.h"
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

}  // namespace
}  // namespace platform
