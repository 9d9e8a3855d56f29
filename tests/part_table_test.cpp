// The part table's questions and its lines of text (horizon --list-parts and
// the scripts read them): each row's line reads back as the row, and a number
// that is not a part gets no divisor and no clock rule.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "demo/part_table.h"

namespace {

using framework::PartClock;

TEST(PartTable, EveryLineReadsBackAsItsRow) {
  const char* const clocks[] = {"none", "own", "carried"};
  for (const framework::Part& part : framework::kParts) {
    char text[framework::kPartLineBytes];
    const std::string line(text, framework::FormatPart(part, text));
    SCOPED_TRACE(line);
    ASSERT_LE(line.size(), framework::kPartLineBytes);
    ASSERT_EQ(line.back(), '\n');
    std::istringstream in(line);
    unsigned index = 0, divisor = 0, pixels = 0;
    std::string clock, kind, name;
    in >> index >> divisor >> clock >> kind >> pixels >> std::ws;
    std::getline(in, name);
    EXPECT_EQ(index, part.index);
    EXPECT_EQ(divisor, part.divisor);
    EXPECT_EQ(clock, clocks[static_cast<int>(part.clock)]);
    EXPECT_EQ(pixels, part.kind == framework::PartKind::Scene ? 76800u : 64000u);
    EXPECT_EQ(name, part.name);
    EXPECT_EQ(framework::FindPart(part.index), &part);
  }
}

TEST(PartTable, NumbersOutsideTheSequence) {
  for (uint32_t index : {0u, 2u, 12u, 22u, 256u + 6u}) {
    EXPECT_EQ(framework::FindPart(index), nullptr) << index;
    EXPECT_EQ(framework::PartDivisor(index), 0u) << index;
    EXPECT_EQ(framework::PartClockRule(index), PartClock::None) << index;
  }
}

}  // namespace
