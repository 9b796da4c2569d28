#include "vqrdump/options.h"

#include <charconv>
#include <cstring>

namespace vqrdump {

const char* const usage =
    "Usage: vqrdump FILE\n"
    "       vqrdump FILE --csv [--from INDEX] [--count N]\n"
    "Prints the description of the VQR data file FILE (FILE.vqr or FILE): start,\n"
    "sampling, length and, per channel, its number, name, unit, code and stored stretch.\n"
    "  --csv          print the samples as CSV instead: a header row \"time\" and the\n"
    "                 channel names, then one row per grid index, the instant and one\n"
    "                 column per channel; an undefined sample is an empty field\n"
    "  --from INDEX   first grid index to print (default 0)\n"
    "  --count N      print at most N rows (default: up to the end of the grid)\n"
    "  --help         print this help and exit\n";

namespace {

// A whole decimal number from 0 to INT_MAX; nothing else is accepted.
bool nonNegative(const char* text, int& value) {
  const char* end = text + std::strlen(text);
  auto [ptr, ec] = std::from_chars(text, end, value);
  return ec == std::errc() && ptr == end && ptr != text && value >= 0;
}

}  // namespace

bool parse(int argc, const char* const* argv, Options& options, std::string& problem) {
  problem.clear();
  if (argc < 2) return false;
  bool haveFile = false, haveRange = false, optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool isOption = !optionsEnd && arg.size() > 1 && arg[0] == '-';
    if (!isOption) {
      if (haveFile) {
        problem = "Too many arguments : " + arg;
        return false;
      }
      options.file = arg;
      haveFile = true;
    } else if (arg == "--") {
      optionsEnd = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
      return true;
    } else if (arg == "--csv") {
      options.csv = true;
    } else if (arg == "--from" || arg == "--count") {
      if (i + 1 == argc) {
        problem = "Missing number after " + arg;
        return false;
      }
      int& target = arg == "--from" ? options.from : options.count;
      if (!nonNegative(argv[++i], target)) {
        problem = "Bad number for " + arg + " : " + argv[i];
        return false;
      }
      haveRange = true;
    } else {
      problem = "Unknown option : " + arg;
      return false;
    }
  }
  if (!haveFile) {
    problem = "Missing FILE";
    return false;
  }
  if (haveRange && !options.csv) {
    problem = "--from and --count need --csv";
    return false;
  }
  return true;
}

}  // namespace vqrdump
