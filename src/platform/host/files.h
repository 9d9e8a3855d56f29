// Input and output files of the programs, with a plain reason when one cannot
// be used. An input is read whole: a folder, a device, a file too large or the
// system's own error is named; a named pipe is read as far as its writer goes
// (with no writer it reads as empty rather than waiting). An output is written
// under a temporary name beside it and renamed into place, so it must name a
// regular file or a new one.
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

// Whether `path` can take an output file written whole: a regular file (not
// a link) or a new name, in a folder that exists and takes a new file (tried
// with the temporary `path` + ".part", which is removed again). A device, a
// named pipe, a link to anything or a folder is refused: the output would
// replace it. False with `why`.
bool CheckOutputFile(const std::string& path, std::string& why);

// The same for a folder of output files: a folder (not a link) or a new name
// in a folder that exists, and takes new files.
bool CheckOutputFolder(const std::string& path, std::string& why);

// A file a run reads or writes, with what names it on the command line.
struct RunFile {
  std::string path;
  std::string label;    // "--wav", "the module"
  bool folder = false;  // an output folder of numbered files
};

// Checks a run's outputs before it does any work: each can be written, none
// is one of the run's inputs or another output. Returns the index of the
// first that cannot be, with `why`; -1 when all can.
int CheckOutputs(const std::vector<RunFile>& outputs, const std::vector<RunFile>& inputs, std::string& why);

// Opens `path` + ".part" as a new file for writing (a regular file left there
// by an earlier run that did not finish is replaced; anything else is
// refused). The descriptor, or -1 with `why`.
int CreateTemporary(const std::string& path, std::string& why);

// Renames `path` + ".part" into place, unless `path` has become something
// other than a regular file meanwhile. The temporary is gone either way.
bool CommitTemporary(const std::string& path, std::string& why);

// Writes `bytes` at `data` to `path` through its temporary. False with `why`, leaving nothing.
bool WriteWholeFile(const std::string& path, const void* data, size_t bytes, std::string& why);

}  // namespace platform
