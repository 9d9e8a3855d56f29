// mxmtool: convert, inspect, trace and play MXM modules with the demo's own player.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "command.h"

namespace mxmtool {
std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}
}  // namespace mxmtool

static void PrintUsage(FILE* out) {
  auto cmds = mxmtool::Commands();
  std::sort(cmds.begin(), cmds.end(), [](auto& a, auto& b) { return a.name < b.name; });
  std::fprintf(out, "usage: mxmtool COMMAND [ARGS]\n\ncommands:\n");
  for (const auto& c : cmds) std::fprintf(out, "  %-44s %s\n", c.usage.c_str(), c.summary.c_str());
  std::fprintf(out, "\n'mxmtool COMMAND --help' tells more about one command.\n");
}

int main(int argc, char** argv) {
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    PrintUsage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  for (const auto& c : mxmtool::Commands())
    if (c.name == argv[1]) return c.run(argc - 1, argv + 1);
  std::fprintf(stderr, "mxmtool: unknown command '%s'\n", argv[1]);
  PrintUsage(stderr);
  return 2;
}
