/*
 * Keeps a set of named files at the tail of a program image: file data first, then a scrambled
 * directory, then a trailer with the magic, directory offset and directory size. Reading works
 * backwards from the trailer, so the archive must be the last thing in the image. Stored offsets
 * count from the start of the whole image.
 */
#include "platform/archive.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace platform {

namespace {
constexpr const char (&kMagic)[8] = kArchiveMagic;
constexpr size_t kTrailer = kArchiveTrailer, kEntry = kArchiveEntry, kName = kArchiveName;

// The top byte is widened to unsigned first, since shifting it as an int could reach the sign bit.
uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
}  // namespace

ArchiveFiles ReadArchive(const std::vector<uint8_t>& program) {
  ArchiveFiles files;
  if (program.size() < kTrailer) return files;
  const uint8_t* trailer = program.data() + program.size() - kTrailer;
  if (std::memcmp(trailer, kMagic, sizeof kMagic) != 0) return files;
  // Held in 64 bits so the sums checked below cannot wrap.
  const uint64_t dirOffset = Get32(trailer + 8), dirSize = Get32(trailer + 12);
  if (dirSize % kEntry || dirOffset + dirSize > program.size() - kTrailer) return files;
  std::vector<uint8_t> dir(program.begin() + static_cast<std::ptrdiff_t>(dirOffset),
                           program.begin() + static_cast<std::ptrdiff_t>(dirOffset + dirSize));
  // Writing makes this same call, so a round trip relies on it undoing itself.
  ScrambleDirectory(dir.data(), dir.size());
  for (size_t at = 0; at < dir.size(); at += kEntry) {
    const uint8_t* e = dir.data() + at;
    const uint64_t offset = Get32(e + kName), size = Get32(e + kName + 4);
    // File data must end before the directory; one bad entry discards the entries already read
    // too.
    if (offset + size > dirOffset) return {};
    std::string name(reinterpret_cast<const char*>(e), strnlen(reinterpret_cast<const char*>(e), kName));
    files.emplace_back(name, std::vector<uint8_t>(program.begin() + static_cast<std::ptrdiff_t>(offset),
                                                  program.begin() + static_cast<std::ptrdiff_t>(offset + size)));
  }
  return files;
}

// A file that cannot be opened gives the same empty list as one with no archive.
ArchiveFiles ReadArchiveFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ReadArchive(bytes);
}

void AppendArchive(std::vector<uint8_t>& program, const ArchiveFiles& files) {
  std::vector<uint8_t> dir;
  for (const auto& [name, data] : files) {
    const uint32_t offset = static_cast<uint32_t>(program.size());
    program.insert(program.end(), data.begin(), data.end());
    char padded[kName] = {};
    // Copies at most kName - 1 bytes, so a zero always ends the stored name.
    std::memcpy(padded, name.data(), std::min(name.size(), kName - 1));
    dir.insert(dir.end(), padded, padded + kName);
    Put32(dir, offset);
    Put32(dir, static_cast<uint32_t>(data.size()));
  }
  const uint32_t dirOffset = static_cast<uint32_t>(program.size());
  ScrambleDirectory(dir.data(), dir.size());
  program.insert(program.end(), dir.begin(), dir.end());
  program.insert(program.end(), kMagic, kMagic + sizeof kMagic);
  Put32(program, dirOffset);
  Put32(program, static_cast<uint32_t>(dir.size()));
}

}  // namespace platform
