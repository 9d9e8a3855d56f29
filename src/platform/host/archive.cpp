/*
 * Reads and writes a set of named files at the end of a program image. Both readers wrap their
 * source in a callback for ReadArchiveFrom, which works from the trailer to the directory to the
 * files. AppendArchive builds the same parts in the opposite order, because each offset is known
 * once the bytes before it are in place. Both sides pass the directory through ScrambleDirectory,
 * so applying it twice must give back the plain bytes.
 */
#include "platform/host/archive.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace platform {

namespace {
constexpr const char (&kMagic)[8] = kArchiveMagic;
constexpr size_t kTrailer = kArchiveTrailer, kEntry = kArchiveEntry, kName = kArchiveName;

// The top byte is widened to unsigned before its shift, since it can reach bit 31.
uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// The archive in a program of `size` bytes that `read(offset, bytes, out)`
// reads from: only the trailer, the directory and the files are read.
template <typename Read>
ArchiveFiles ReadArchiveFrom(uint64_t size, Read read) {
  ArchiveFiles files;
  if (size < kTrailer) return files;
  uint8_t trailer[kTrailer];
  if (!read(size - kTrailer, kTrailer, trailer)) return files;
  if (std::memcmp(trailer, kMagic, sizeof kMagic) != 0) return files;
  const uint64_t dirOffset = Get32(trailer + 8), dirSize = Get32(trailer + 12);
  // The sums are 64-bit, so two large 32-bit fields can't wrap past the check. In a 1000-byte
  // program with a 16-byte trailer the directory must end by 984.
  if (dirSize % kEntry || dirOffset + dirSize > size - kTrailer) return files;
  std::vector<uint8_t> dir(dirSize);
  if (!read(dirOffset, dirSize, dir.data())) return files;
  ScrambleDirectory(dir.data(), dir.size());
  // The files lie one after the other before the directory: entries that
  // claim more bytes between them than lie there are damage (and would have
  // the reader copy the file many times over).
  uint64_t total = 0;
  for (size_t at = 0; at < dir.size(); at += kEntry) {
    const uint8_t* e = dir.data() + at;
    const uint64_t offset = Get32(e + kName), bytes = Get32(e + kName + 4);
    total += bytes;
    // One bad entry drops the files already read as well. With the directory at 1000, two entries
    // of 600 bytes at offset 0 each fit, but their total of 1200 is refused.
    if (offset + bytes > dirOffset || total > dirOffset) return {};
    // A name may fill its whole field without a closing zero, so the length is bounded.
    std::string name(reinterpret_cast<const char*>(e), strnlen(reinterpret_cast<const char*>(e), kName));
    std::vector<uint8_t> data(bytes);
    if (!read(offset, bytes, data.data())) return {};
    files.emplace_back(std::move(name), std::move(data));
  }
  return files;
}

}  // namespace

ArchiveFiles ReadArchive(const std::vector<uint8_t>& program) {
  return ReadArchiveFrom(program.size(), [&program](uint64_t offset, uint64_t bytes, uint8_t* out) {
    // ReadArchiveFrom has checked the range against the program's size before it calls this.
    std::copy_n(program.data() + offset, bytes, out);
    return true;
  });
}

ArchiveFiles ReadArchiveFile(const std::string& path) {
  // Opening at the end makes tellg give the file's size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  if (size < 0) return {};
  return ReadArchiveFrom(static_cast<uint64_t>(size), [&in](uint64_t offset, uint64_t bytes, uint8_t* out) {
    in.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(bytes)));
  });
}

void AppendArchive(std::vector<uint8_t>& program, const ArchiveFiles& files) {
  std::vector<uint8_t> dir;
  for (const auto& [name, data] : files) {
    // Taken before the data is inserted, so it is where the file will start.
    const uint32_t offset = static_cast<uint32_t>(program.size());
    program.insert(program.end(), data.begin(), data.end());
    char padded[kName] = {};
    // Longer names are cut to kName - 1 bytes, which leaves a closing zero.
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
