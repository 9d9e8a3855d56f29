// DetectGus over DOS environment blocks laid into the virtual PC's memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "music/music.h"
#include "platform/services/dos.h"
#include "platform/machine.h"

namespace {

constexpr uint32_t kEnv = 0x8000;  // linear

struct Case {
  const char* what;
  std::string block;  // strings with their zeros, the empty one at the end included
  uint32_t port;
};

TEST(DetectGus, EnvironmentBlocks) {
  using namespace std::string_literals;
  const Case cases[] = {
      {"the usual setting", "ULTRASND=240,1,1,5,5\0\0"s, 0x240},
      {"base 220", "ULTRASND=220,3,3,7,7\0\0"s, 0x220},
      {"after other variables", "COMSPEC=C:\\COMMAND.COM\0PATH=C:\\DOS\0ULTRASND=260,1,1,5,5\0\0"s, 0x260},
      {"nothing after the comma", "ULTRASND=250,\0\0"s, 0x250},
      {"four-digit port", "ULTRASND=0240,1,1,5,5\0\0"s, 0},
      {"port not 2x0", "ULTRASND=245,1,1,5,5\0\0"s, 0},
      {"lower case name", "ultrasnd=240,1,1,5,5\0\0"s, 0},
      {"at sign in the fourteenth character", "ULTRASND=240,@,1,5,5\0\0"s, 0},
      {"at sign refused, the search goes on", "ULTRASND=240,@\0ULTRASND=230,1,1,5,5\0\0"s, 0x230},
      {"no ULTRASND", "PATH=C:\\DOS\0\0"s, 0},
      {"empty environment", "\0"s, 0},
      // A string that ends at its port digit: bytes 11 and 12 would be the next
      // string's, and the block's end lies within reach of byte 13.
      {"string ending at the port digit", "ULTRASND=2\0000,5\0\0"s, 0},
  };
  for (const Case& c : cases) {
    platform::Machine m;
    platform::ScopedMachine scope(m);
    std::memset(m.Ptr(kEnv), 0xEE, 256);
    std::memcpy(m.Ptr(kEnv), c.block.data(), c.block.size());
    EXPECT_EQ(music::DetectGus(kEnv), c.port) << c.what;
  }
}

TEST(DetectGus, NullEnvironmentAndTheMachinesOwn) {
  platform::MachineConfig cfg;
  cfg.environment = "PATH=C:\\DOS\nULTRASND=270,1,1,5,5";
  platform::Machine m(cfg);
  platform::ScopedMachine scope(m);
  EXPECT_EQ(music::DetectGus(0), 0u);
  EXPECT_EQ(music::DetectGus(m.dos().EnvironmentAddress()), 0x270u);
}

}  // namespace
