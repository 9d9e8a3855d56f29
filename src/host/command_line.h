// The command-line conventions both programs share (horizon, mxmtool play):
// usage errors go to stderr as "PROGRAM: what is wrong" with exit code 2,
// and numbers are checked with plain messages.
#pragma once
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace host {

inline constexpr int kExitUsage = 2;

// 0.5 as "0.5", 64 as "64".
inline std::string ShownNumber(double v) {
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// A number from `lo` to `hi` inclusive; `whole` asks for an integer.
inline CLI::Validator Number(double lo, double hi, bool whole = false) {
  const auto shown = ShownNumber;
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        errno = 0;
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        if (text.empty() || *end != 0 || errno == ERANGE || !std::isfinite(v))
          return "'" + text + "' is not a number";
        if (whole && v != std::floor(v)) return text + " is not a whole number";
        if (v < lo) return text + " is below the smallest value, " + shown(lo);
        if (v > hi) return text + " is above the largest value, " + shown(hi);
        return {};
      },
      whole ? "INT in " + shown(lo) + ".." + shown(hi) : "in " + shown(lo) + ".." + shown(hi));
}

// A number above `lo` (not equal to it), up to `hi`.
inline CLI::Validator NumberAbove(double lo, double hi) {
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        const std::string inRange = Number(lo, hi)(text);
        if (!inRange.empty()) return inRange;
        if (std::strtod(text.c_str(), nullptr) <= lo) return text + " is not more than " + ShownNumber(lo);
        return {};
      },
      "more than " + ShownNumber(lo) + ", up to " + ShownNumber(hi));
}

// A value that must not be empty: `what` names what it should be ("a folder").
inline CLI::Validator NotEmpty(const std::string& what) {
  return CLI::Validator([what](std::string& text) { return text.empty() ? "needs " + what + ", not \"\"" : std::string(); },
                        "");
}

// Parses the command line. Flags take no value (`--headless=yes` is an error). Returns -1 when the program goes on, otherwise its
// exit code: 0 after --help or --version (printed to stdout), kExitUsage after a
// usage error (printed to stderr with the program's name).
inline int ParseCommandLine(CLI::App& app, int argc, char** argv, const std::string& program) {
  app.failure_message([program](const CLI::App*, const CLI::Error& e) {
    return program + ": " + e.what() + "\n" + "Run '" + program + " --help' for the options.\n";
  });
  // CLI11 would take `--headless=yes` (or =no) as a value for the flag, and
  // the option after one whose value is missing as that value (`--wav
  // --memory=8` a WAV file named --memory=8, the memory left as it was).
  const auto usage = [&](const std::string& what) {
    std::fprintf(stderr, "%s: %s\nRun '%s --help' for the options.\n", program.c_str(), what.c_str(), program.c_str());
    return kExitUsage;
  };
  const auto optionOf = [&](const std::string& arg) -> const CLI::Option* {
    return arg.size() > 1 && arg[0] == '-' ? app.get_option_no_throw(arg.substr(0, arg.find('='))) : nullptr;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    const size_t equals = arg.find('=');
    const CLI::Option* option = optionOf(arg);
    if (!option || arg.rfind("--", 0) != 0) continue;
    if (equals != std::string::npos) {
      if (option->get_expected_max() == 0) return usage(arg.substr(0, equals) + " takes no value");
    } else if (option->get_items_expected_min() > 0 && i + 1 < argc) {
      if (optionOf(argv[i + 1])) return usage(arg + " needs a value, not the option " + argv[i + 1]);
      ++i;  // its value
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : kExitUsage;
  }
  return -1;
}

}  // namespace host
