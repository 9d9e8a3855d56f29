// mxmtool's sub-commands register themselves here; main() dispatches on the first argument.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mxmtool {

struct Command {
  std::string name;
  std::string usage;    // one line: "info FILE"
  std::string summary;  // one line: what it does
  std::function<int(int argc, char** argv)> run;  // argv[0] is the sub-command's name
};

std::vector<Command>& Commands();

// Reads an input file whole; when it cannot be read (missing, a folder, a
// device, unreadable) prints "mxmtool COMMAND: cannot read PATH: why" and
// returns false. The caller exits with kExitInput then.
bool ReadInput(const std::string& command, const std::string& path, std::vector<uint8_t>& out);

// Exit codes of every command.
inline constexpr int kExitInput = 1;   // an input file is missing, unreadable or damaged
inline constexpr int kExitUsage = 2;   // a usage error, or an output that cannot be written
inline constexpr const char* kExitCodesHelp =
    "Exit codes: 0 done, 1 an input file is missing, unreadable or damaged, 2 a usage error or an\n"
    "output that cannot be written (standard output too), 130, 143 and 129 interrupted by Ctrl+C,\n"
    "SIGTERM or a hang-up, 141 the pipe it writes to closed (nothing is left behind then).\n";

// Checks the command's one output file against its one input before any
// work; when it cannot be written prints "mxmtool COMMAND: cannot write PATH
// (LABEL): why" and returns false. The caller exits with kExitUsage then.
bool CheckOutput(const std::string& command, const std::string& out, const std::string& label, const std::string& in);

struct Register {
  explicit Register(Command c) { Commands().push_back(std::move(c)); }
};

}  // namespace mxmtool
