// libFuzzer target: the data archive appended to the program file, read from
// memory and from the file. The input is a control byte and the program file;
// with an odd control byte the directory stands in the clear and is scrambled
// here first, so that the fuzzer changes plain entries. Both readers must find
// the same files, no more bytes than the file holds, and what they find,
// appended again, must read back the same.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "memory_file.h"
#include "platform/host/archive.h"

namespace {

uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<uint8_t> program(data + 1, data + size);
  if (data[0] % 2 && program.size() >= platform::kArchiveTrailer) {
    const uint8_t* trailer = program.data() + program.size() - platform::kArchiveTrailer;
    const uint64_t at = Get32(trailer + 8), bytes = Get32(trailer + 12);
    if (at + bytes <= program.size() - platform::kArchiveTrailer)
      platform::ScrambleDirectory(program.data() + at, bytes);
  }
  const platform::ArchiveFiles files = platform::ReadArchive(program);
  const fuzzing::MemoryFile file(program.data(), program.size());
  if (platform::ReadArchiveFile(file.Path()) != files) __builtin_trap();
  size_t total = 0;
  for (const auto& [name, bytes] : files) total += bytes.size();
  if (total > program.size()) __builtin_trap();  // files one after the other, each once

  for (const auto& [name, bytes] : files)
    if (name.size() > 15) return 0;  // the writer keeps 15 characters and the zero
  std::vector<uint8_t> again(program.begin(), program.begin() + program.size() / 2);  // some program in front
  platform::AppendArchive(again, files);
  if (platform::ReadArchive(again) != files) __builtin_trap();
  return 0;
}
