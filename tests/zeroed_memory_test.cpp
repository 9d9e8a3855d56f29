// The PC's RAM and video memory: zero from the start, and zero again after a
// clear, to the last byte of a size that ends inside a page.
#include "platform/host/zeroed_memory.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace platform {
namespace {

TEST(ZeroedMemory, ReadsZeroFromTheStartAndAfterAClear) {
  // Small blocks come from the heap, large ones are pages of their own.
  for (size_t bytes : {size_t{1}, size_t{4097}, (size_t{3} << 20) + 5}) {
    SCOPED_TRACE(bytes);
    ZeroedMemory mem(bytes);
    ASSERT_EQ(mem.size(), bytes);
    EXPECT_TRUE(std::all_of(mem.data(), mem.data() + bytes, [](uint8_t b) { return b == 0; }));
    for (int round = 0; round < 2; ++round) {  // a cleared block takes writes again
      for (size_t i = 0; i < bytes; i += 997) mem[i] = static_cast<uint8_t>(i | 1);
      mem[bytes - 1] = 0xA5;
      EXPECT_EQ(mem[bytes - 1], 0xA5);
      mem.Clear();
      EXPECT_TRUE(std::all_of(mem.data(), mem.data() + bytes, [](uint8_t b) { return b == 0; }));
    }
  }
}

}  // namespace
}  // namespace platform
