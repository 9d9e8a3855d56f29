// songc SONG.song OUT.xm: compiles the song's text form, instruments rendered
// from their recipes, into an XM module that any tracker can open.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "songc/song.h"
#include "xm/xm_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: songc SONG.song OUT.xm\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "songc: cannot read %s\n", argv[1]);
    return 1;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  xm::Module module;
  std::string error;
  if (!songc::CompileSong(text, argv[1], module, error)) {
    std::fprintf(stderr, "songc: %s\n", error.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes = xm::WriteXm(module);
  // The module goes to OUT.part first and takes its real name once it is completely written, so a
  // failed write leaves an earlier OUT untouched.
  const std::string out = argv[2], temp = out + ".part";
  {
    std::ofstream o(temp, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the last buffered bytes, so the test after it also catches a disk that fills
    // up at the end. A failed open shows up in the same test.
    o.close();
    if (!o) {
      std::remove(temp.c_str());
      std::fprintf(stderr, "songc: cannot write %s\n", out.c_str());
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, out, ec);
  if (ec) {
    std::remove(temp.c_str());
    std::fprintf(stderr, "songc: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
