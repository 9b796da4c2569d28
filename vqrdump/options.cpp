#include "vqrdump/options.h"

#include <charconv>
#include <cstring>

namespace vqrdump {

const char* const usage =
    "Usage: vqrdump FILE [--json] [--channels LIST] [--time FORM]\n"
    "       vqrdump FILE --csv [--units] [ROWS] [--channels LIST] [--time FORM]\n"
    "       vqrdump FILE --stats [--json] [ROWS] [--channels LIST] [--time FORM]\n"
    "       vqrdump FILE --plot FILE.svg [--width N] [ROWS] [--channels LIST] [--time FORM]\n"
    "Prints what the VQR data file FILE (FILE.vqr or FILE) holds. Without a mode: the\n"
    "header's description and a check of every channel's sample file.\n"
    "Modes:\n"
    "  --csv            the samples as CSV: a header row \"time\" and the channel names,\n"
    "                   then one row per grid index; an undefined sample is an empty field\n"
    "  --stats          per channel: defined samples, minimum, maximum, mean, and the\n"
    "                   first and last instants with a defined sample\n"
    "  --plot FILE.svg  an SVG picture, one panel per channel against time, drawn as the\n"
    "                   minimum and maximum of the samples in each pixel column\n"
    "Options:\n"
    "  --json           the description or the statistics as one JSON object\n"
    "  --channels LIST  comma-separated channel numbers (digits only) or names, in the\n"
    "                   order given (default: every channel in header order)\n"
    "  --time native|iso|epoch\n"
    "                   instants as the format's own text (21.11.2023 06:00:00.000000,\n"
    "                   the default), ISO 8601 (2023-11-21T06:00:00.000000) or seconds\n"
    "                   since 1970-01-01 00:00:00 (1700546400.000000), read as UTC\n"
    "  --units          CSV column names with the channel's unit: \"name [unit]\"\n"
    "  --width N        columns of the plot, 10 to 10000 (default 1000)\n"
    "  --help (-h)      print this help and exit\n"
    "  --version        print the version and exit\n"
    "ROWS, for --csv, --stats and --plot:\n"
    "  --from WHEN      first row: a grid index (digits only), an instant in the native\n"
    "                   or the iso form, or @SECONDS since 1970; an instant between grid\n"
    "                   points starts at the next one\n"
    "  --to WHEN        last row, inclusive, in the same forms; an instant between grid\n"
    "                   points ends at the one before\n"
    "  --count N        at most N rows (not with --to)\n"
    "A value may also be joined to its option with '=': --from=3 is --from 3.\n"
    "Exit status: 0 done, 1 an error or a faulty sample file, 2 wrong usage.\n";

const char* const tryHelp = "Try 'vqrdump --help' for more information.";

std::string versionText() { return std::string("vqrdump ") + VQR_VERSION + "\n"; }

namespace {

// A whole decimal number from 0 to INT_MAX; nothing else is accepted.
bool nonNegative(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty() && value >= 0;
}

bool allDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A grid index (digits only) or an instant in one of the forms readInstant takes.
bool rowBound(const std::string& text, RowBound& bound) {
  bound.text = text;
  if (allDigits(text)) {
    bound.kind = RowBound::index;
    return nonNegative(text, bound.gridIndex);
  }
  bound.kind = RowBound::instant;
  return readInstant(text, bound.when);
}

// The entries of a comma-separated list; false for an empty entry.
bool channelList(const std::string& text, std::vector<std::string>& entries) {
  entries.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::size_t end = comma == std::string::npos ? text.size() : comma;
    if (end == start) return false;
    entries.push_back(text.substr(start, end - start));
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

bool takesValue(const std::string& name) {
  for (const char* option :
       {"--from", "--to", "--count", "--channels", "--time", "--plot", "--width"})
    if (name == option) return true;
  return false;
}

bool isFlag(const std::string& name) {
  for (const char* option : {"--help", "-h", "--version", "--csv", "--stats", "--json", "--units"})
    if (name == option) return true;
  return false;
}

bool setMode(Options& options, Mode mode, bool& haveMode, std::string& problem) {
  if (haveMode && options.mode != mode) {
    problem = "Only one of --csv, --stats and --plot";
    return false;
  }
  options.mode = mode;
  haveMode = true;
  return true;
}

// Combinations that the options allow only together.
bool consistent(const Options& options, bool haveRows, std::string& problem) {
  const bool samples = options.mode != Mode::describe;
  if (options.json && options.mode != Mode::describe && options.mode != Mode::stats)
    problem = "--json goes with the description or --stats only";
  else if (haveRows && !samples)
    problem = "--from, --to and --count need --csv, --stats or --plot";
  else if (options.count >= 0 && options.to.kind != RowBound::none)
    problem = "--count and --to exclude each other";
  else if (options.units && options.mode != Mode::csv)
    problem = "--units needs --csv";
  return problem.empty();
}

}  // namespace

bool parse(int argc, const char* const* argv, Options& options, std::string& problem) {
  problem.clear();
  bool haveFile = false, haveRows = false, haveMode = false, haveWidth = false;
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
      if (haveFile) {
        problem = "Too many arguments : " + arg;
        return false;
      }
      options.file = arg;
      haveFile = true;
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    // "--name=value" or "--name value" for the options that take a value.
    const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    std::string value;
    if (takesValue(name)) {
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        problem = std::string(name == "--count" || name == "--width" ? "Missing number after "
                                                                     : "Missing value after ") +
                  name;
        return false;
      }
    } else if (equals != std::string::npos && isFlag(name)) {
      problem = "No value allowed for " + name;
      return false;
    }

    if (name == "--help" || name == "-h") {
      options.help = true;
      return true;
    } else if (name == "--version") {
      options.version = true;
      return true;
    } else if (name == "--csv") {
      if (!setMode(options, Mode::csv, haveMode, problem)) return false;
    } else if (name == "--stats") {
      if (!setMode(options, Mode::stats, haveMode, problem)) return false;
    } else if (name == "--plot") {
      if (!setMode(options, Mode::plot, haveMode, problem)) return false;
      if (value.empty()) {
        problem = "Missing file name for --plot";
        return false;
      }
      options.plotFile = value;
    } else if (name == "--json") {
      options.json = true;
    } else if (name == "--units") {
      options.units = true;
    } else if (name == "--from" || name == "--to") {
      if (!rowBound(value, name == "--from" ? options.from : options.to)) {
        problem = "Bad index or instant for " + name + " : " + value;
        return false;
      }
      haveRows = true;
    } else if (name == "--count") {
      if (!nonNegative(value, options.count)) {
        problem = "Bad number for --count : " + value;
        return false;
      }
      haveRows = true;
    } else if (name == "--width") {
      if (!nonNegative(value, options.width) || options.width < 10 || options.width > 10000) {
        problem = "Bad number for --width : " + value;
        return false;
      }
      haveWidth = true;
    } else if (name == "--channels") {
      if (!channelList(value, options.channels)) {
        problem = "Empty entry in --channels : " + value;
        return false;
      }
    } else if (name == "--time") {
      if (!timeFormNamed(value, options.time)) {
        problem = "Bad value for --time : " + value;
        return false;
      }
    } else {
      problem = "Unknown option : " + name;
      return false;
    }
  }
  if (!haveFile) {
    problem = "Missing FILE";
    return false;
  }
  if (haveWidth && options.mode != Mode::plot) {
    problem = "--width needs --plot";
    return false;
  }
  return consistent(options, haveRows, problem);
}

}  // namespace vqrdump
