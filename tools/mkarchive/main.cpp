// mkarchive PROGRAM FILE...: appends the files as the program's data archive
// (replacing an archive already there). Writes a new file and renames it over
// the program, keeping its permissions.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/host/archive.h"

namespace {
bool ReadAll(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mkarchive PROGRAM FILE...\n");
    return 2;
  }
  std::vector<uint8_t> program;
  if (!ReadAll(argv[1], program)) {
    std::fprintf(stderr, "mkarchive: cannot read %s\n", argv[1]);
    return 1;
  }
  // A program that already carries an archive: cut it off first.
  const auto old = platform::ReadArchive(program);
  if (!old.empty()) {
    size_t start = program.size();
    for (const auto& f : old) start -= f.second.size();
    start -= old.size() * 24 + 16;
    program.resize(start);
  }
  platform::ArchiveFiles files;
  for (int i = 2; i < argc; ++i) {
    std::vector<uint8_t> data;
    if (!ReadAll(argv[i], data)) {
      std::fprintf(stderr, "mkarchive: cannot read %s\n", argv[i]);
      return 1;
    }
    files.emplace_back(std::filesystem::path(argv[i]).filename().string(), std::move(data));
  }
  platform::AppendArchive(program, files);
  const std::string temp = std::string(argv[1]) + ".archive-part";
  {
    std::ofstream out(temp, std::ios::binary);
    out.write(reinterpret_cast<const char*>(program.data()), static_cast<std::streamsize>(program.size()));
    if (!out) {
      std::fprintf(stderr, "mkarchive: cannot write %s\n", temp.c_str());
      std::remove(temp.c_str());
      return 1;
    }
  }
  struct stat st {};
  if (stat(argv[1], &st) == 0) chmod(temp.c_str(), st.st_mode);
  if (std::rename(temp.c_str(), argv[1]) != 0) {
    std::fprintf(stderr, "mkarchive: cannot replace %s\n", argv[1]);
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}
