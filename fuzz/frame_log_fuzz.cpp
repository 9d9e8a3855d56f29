// libFuzzer target: the frame-log reader that --replay-clock follows. A log
// it accepts is numbered from frame 1 without a gap; one it refuses gets a
// message that names the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/frame_log.h"
#include "memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzzing::MemoryFile file(data, size);
  std::vector<host::FrameLine> lines;
  std::string error;
  if (!host::ReadFrameLog(file.Path(), lines, error)) {
    if (error.find(file.Path()) == std::string::npos) __builtin_trap();
    return 0;
  }
  if (lines.empty()) __builtin_trap();
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].frame != i + 1) __builtin_trap();
  return 0;
}
