// The data archive appended to the program file. Layout (all numbers
// little-endian), from the end of the file backwards:
//
//   ... program ... | file data, one after the other | directory | trailer
//   trailer (16 bytes): "QHZARC01", directory offset (4), directory size (4)
//   directory: per file a 16-byte name (zero-padded), offset (4), size (4),
//              scrambled with the keystream of ScrambleDirectory
//
// Offsets count from the start of the program file.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pc/archive_format.h"

namespace platform {

using ArchiveFiles = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// The files of the archive at the end of `program`; empty when there is none
// or it does not hold together (a damaged archive is treated as absent).
ArchiveFiles ReadArchive(const std::vector<uint8_t>& program);
ArchiveFiles ReadArchiveFile(const std::string& path);
// Appends an archive of the files to `program` (the program's bytes).
void AppendArchive(std::vector<uint8_t>& program, const ArchiveFiles& files);

}  // namespace platform
