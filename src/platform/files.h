// Input and output files of the programs, with a plain reason when one cannot
// be used. An input is read whole: a folder, a device, a file too large or the
// system's own error is named; a named pipe is read as far as its writer goes
// (with no writer it reads as empty rather than waiting). An output is written
// under a temporary name and renamed into place, so it must name a plain file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class ReadResult { kOk, kMissing, kUnreadable, kTooLarge };

// Reads `path` into `out`. On failure `why` says what is wrong ("it is a
// folder", "No such file or directory", ...). Files larger than `limit` bytes
// are refused before they are read.
ReadResult ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string& why,
                         uint64_t limit = uint64_t{1} << 30);

// Whether `path` can take an output file written whole: not a folder, a device
// or a pipe, in a folder that exists and takes a new file (tried with the
// temporary `path` + ".part", which is removed again). False with `why`.
bool CheckOutputFile(const std::string& path, std::string& why);

}  // namespace platform
