// mxmtool: convert, inspect, trace and play MXM modules with the demo's own player.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "command.h"
#include "host/interrupt.h"
#include "platform/host/files.h"

namespace mxmtool {
// Holds what the sub-commands share, the input and output checks and the command list, and the
// dispatcher that runs them. Commands enter the list before main() starts; main() picks one by its
// exact name and passes its exit code through host::FinishStdout.
bool ReadInput(const std::string& command, const std::string& path, std::vector<uint8_t>& out) {
  std::string why;
  if (platform::ReadWholeFile(path, out, why) == platform::ReadResult::kOk) return true;
  std::fprintf(stderr, "mxmtool %s: cannot read %s: %s\n", command.c_str(), path.c_str(), why.c_str());
  return false;
}

bool CheckOutput(const std::string& command, const std::string& out, const std::string& label, const std::string& in) {
  std::string why;
  // A negative result means that no output was objected to; otherwise `why` is printed as the
  // reason.
  if (platform::CheckOutputs({{out, label}}, {{in, "the module"}}, why) < 0) return true;
  std::fprintf(stderr, "mxmtool %s: cannot write %s (%s): %s\n", command.c_str(), out.c_str(), label.c_str(),
               why.c_str());
  return false;
}

std::vector<Command>& Commands() {
  // Created on the first call, so the Register objects of other files can use it during static
  // initialisation in whatever order they are built.
  static std::vector<Command> commands;
  return commands;
}
}  // namespace mxmtool

static void PrintUsage(FILE* out) {
  // A copy, so that sorting for display leaves the list itself in registration order.
  auto cmds = mxmtool::Commands();
  std::sort(cmds.begin(), cmds.end(), [](auto& a, auto& b) { return a.name < b.name; });
  std::fprintf(out, "usage: mxmtool COMMAND [ARGS]\n\ncommands:\n");
  for (const auto& c : cmds) std::fprintf(out, "  %-44s %s\n", c.usage.c_str(), c.summary.c_str());
  std::fprintf(out, "\n'mxmtool COMMAND --help' tells more about one command; 'mxmtool --version' the version.\n%s",
               out == stdout ? mxmtool::kExitCodesHelp : "");
}

int main(int argc, char** argv) {
  host::HoldStandardDescriptors();
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    if (argc < 2) std::fprintf(stderr, "mxmtool: no command given\n");
    PrintUsage(argc < 2 ? stderr : stdout);
    return host::FinishStdout("mxmtool", argc < 2 ? mxmtool::kExitUsage : 0);
  }
  if (!std::strcmp(argv[1], "--version")) {
    std::printf("mxmtool " HORIZON_VERSION "\n");
    return host::FinishStdout("mxmtool", 0);
  }
  // The arguments are shifted by one, so the sub-command sees its own name as argv[0].
  for (const auto& c : mxmtool::Commands())
    if (c.name == argv[1]) return host::FinishStdout(("mxmtool " + c.name).c_str(), c.run(argc - 1, argv + 1));
  std::fprintf(stderr, "mxmtool: unknown command '%s'\n", argv[1]);
  PrintUsage(stderr);
  return mxmtool::kExitUsage;
}
