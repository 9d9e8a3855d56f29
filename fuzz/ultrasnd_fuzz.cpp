// libFuzzer target: the ULTRASND value, read twice: by the host, which puts
// the card at the port it names, and by the demo's DetectGus in the DOS
// environment block the machine builds from it. The block is read from an
// exact-size copy mapped above RAM, so a read past its end is seen. Where the
// demo accepts a port digit 1 to 9, the card must sit at the port it uses.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "host/sound.h"
#include "music/music.h"
#include "platform/services/dos.h"
#include "platform/machine.h"

namespace {
constexpr uint32_t kBlockLinear = 0x40000000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string value(reinterpret_cast<const char*>(data), size);
  const uint16_t cardPort = host::UltrasndPort(value);

  platform::MachineConfig cfg;
  cfg.ramBytes = 1u << 20;
  cfg.environment = "COMSPEC=C:\\COMMAND.COM\nPATH=C:\\DOS\nULTRASND=" + value;  // as the host builds it
  platform::Machine m(cfg);
  platform::ScopedMachine scope(m);
  // The block up to and including the empty string that ends it.
  const uint8_t* env = m.Ptr(m.dos().EnvironmentAddress());
  uint32_t used = 0;
  while (used + 1 < platform::kEnvironmentBytes && (env[used] != 0 || env[used + 1] != 0)) ++used;
  used += 2;
  std::unique_ptr<uint8_t[]> block(new uint8_t[used]);
  std::memcpy(block.get(), env, used);
  m.MapRegion(kBlockLinear, used, block.get());
  const uint32_t demoPort = music::DetectGus(kBlockLinear);
  m.UnmapRegion(kBlockLinear);

  if (demoPort != 0 && (demoPort < 0x200 || demoPort > 0x2F0 || demoPort % 16 != 0)) __builtin_trap();
  const bool plainDigit = size >= 2 && data[1] >= '1' && data[1] <= '9';
  const bool inBlock = cfg.environment.size() + 2 <= platform::kEnvironmentBytes;
  if (demoPort != 0 && plainDigit && inBlock && value.find('\n') == std::string::npos && demoPort != cardPort)
    __builtin_trap();
  return 0;
}
