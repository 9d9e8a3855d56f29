// libFuzzer target: the data archive appended to the program file, read from
// memory and from the file. Both readers must find the same files, and what
// they find, appended again, must read back the same.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "memory_file.h"
#include "platform/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> program(data, data + size);
  const platform::ArchiveFiles files = platform::ReadArchive(program);
  const fuzzing::MemoryFile file(data, size);
  if (platform::ReadArchiveFile(file.Path()) != files) __builtin_trap();

  for (const auto& [name, bytes] : files)
    if (name.size() > 15) return 0;  // the writer keeps 15 characters and the zero
  std::vector<uint8_t> again(data, data + size / 2);  // some program in front
  platform::AppendArchive(again, files);
  if (platform::ReadArchive(again) != files) __builtin_trap();
  return 0;
}
