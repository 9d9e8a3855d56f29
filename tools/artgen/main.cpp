// artgen: makes the program's pictures and font.
//   artgen sources DIR    writes the generated C++ arrays into DIR (src/data)
//   artgen previews DIR   writes PNG previews of the artwork into DIR (docs/artwork)
//   artgen textures DIR   writes PNGs of the textures and sprites the program makes (docs/textures)
//   artgen check DIR      exits 1 if the arrays in DIR differ from what artgen makes
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "artwork.h"
#include "emit.h"
#include "previews.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: artgen sources|previews|textures|check DIR\n");
    return 2;
  }
  const std::string mode = argv[1], dir = argv[2];
  if (mode == "previews" || mode == "textures") {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
      std::fprintf(stderr, "artgen: cannot make %s: %s\n", dir.c_str(), ec.message().c_str());
      return 1;
    }
  }
  const artgen::Artwork art = artgen::MakeArtwork();
  if (mode == "sources") return artgen::WriteSources(art, dir, false) ? 0 : 1;
  if (mode == "check") return artgen::WriteSources(art, dir, true) ? 0 : 1;
  if (mode == "previews") return artgen::WritePreviews(art, dir) ? 0 : 1;
  if (mode == "textures") return artgen::WriteTexturePreviews(art, dir) ? 0 : 1;
  std::fprintf(stderr, "artgen: unknown mode %s\n", mode.c_str());
  return 2;
}
