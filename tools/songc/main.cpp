#include <cstdio>
#include "xm/xm_writer.h"
int main(int, char** argv) {
  xm::Module m; m.patterns.resize(1); m.patterns[0].cells.resize(64*4);
  auto b = xm::WriteXm(m); FILE* f = std::fopen(argv[2], "wb"); std::fwrite(b.data(), 1, b.size(), f); std::fclose(f);
}
