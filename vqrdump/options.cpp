/*
 * Turns the command line into a filled Options or one usage message, and words the help from the
 * same table that the parser reads. parse drives it: the cli parser hands each option to take,
 * which converts its value and checks its range, and each operand to the list of files. Rules that
 * join two options, or a mode and the number of files, wait until the arguments are all read,
 * because a mode may come after the options that depend on it. A problem text that is not empty is
 * what marks a fault.
 */
#include "vqrdump/options.h"

#include <cctype>
#include <string>
#include <vector>

#include "cli/option_table.h"
#include "datafile/paths.h"

namespace vqrdump {

namespace {

using cli::Takes;

// The modes, the other options and those that choose the rows: what the parser accepts
// and, in this order, what --help lists (and so what the bash completion offers).
const cli::OptionTable table = {{
    {"Modes:",
     {
         {"--csv", Takes::nothing, nullptr,
          "the samples as CSV: a header row \"time\" and the channel names,\n"
          "then one row per grid index; an undefined sample is an empty field"},
         {"--stats", Takes::nothing, nullptr,
          "per channel: defined samples, minimum, maximum, mean, sample\n"
          "standard deviation, and the first and last instants with a\n"
          "defined sample"},
         {"--gaps", Takes::nothing, nullptr,
          "per channel: the stretches without data (not stored, or\n"
          "undefined samples), each with its first and last instant and its\n"
          "samples, then their number and their samples in all"},
         {"--plot", Takes::text, "FILE.svg",
          "an SVG picture, one panel per channel against time, drawn as the\n"
          "minimum and maximum of the samples in each pixel column; - for\n"
          "standard output"},
     }},
    {"Options:",
     {
         {"--json", Takes::nothing, nullptr,
          "the description, the statistics or the gaps as one JSON object;\n"
          "for several FILEs an array of them"},
         {"--channels", Takes::text, "LIST",
          "comma-separated channel numbers (digits only) or names, in the\n"
          "order given (default: every channel in header order)"},
         {"--time", Takes::text, "native|iso|epoch",
          "instants in ISO 8601 (the default: 2023-11-21T06:00:00, with the\n"
          "fraction digits that the recording's grid needs), as the format's\n"
          "own text (21.11.2023 06:00:00.000000) or as seconds since\n"
          "1970-01-01 00:00:00 (1700546400.000000), read as UTC"},
         {"--units", Takes::nothing, nullptr,
          "CSV column names with the channel's unit: \"name [unit]\""},
         {"--exact", Takes::nothing, nullptr,
          "values as the shortest text of the calibrated double (CSV, the\n"
          "minimum and maximum of --stats); the default is the shortest\n"
          "text that is stored as the same sample again (7.85, not\n"
          "7.8500000000000005)"},
         {"--defined-only", Takes::nothing, nullptr,
          "CSV rows only where a chosen channel has a defined sample"},
         {"--min-gap", Takes::number, "N",
          "--gaps lists only gaps of at least N samples (default 1)"},
         {"--width", Takes::number, "N", "columns of the plot, 10 to 10000 (default 1000)"},
     },
     true},
    {"ROWS, for --csv, --stats, --plot and --gaps:",
     {
         {"--from", Takes::text, "WHEN",
          "first row: a grid index (digits only), an instant in the native\n"
          "form, in ISO 8601 (2023-11-21T06:00:05, 2023-11-21 06:00, a bare\n"
          "date for its midnight, Z or +HH:MM/-HH:MM after the time: the\n"
          "recording's instants are UTC), or @SECONDS since 1970; an instant\n"
          "between grid points starts at the next one"},
         {"--to", Takes::text, "WHEN",
          "last row, inclusive, in the same forms; an instant between grid\n"
          "points ends at the one before"},
         {"--count", Takes::number, "N", "at most N rows (not with --to)"},
     }},
}};

}  // namespace

// An option added to table reaches the parser without a change here, but take needs a branch for
// it and the synopsis in usage is written by hand.
std::vector<cli::Option> optionTable() { return cli::parserOptions(table); }

// The ranges and defaults that the help names, such as 10 to 10000 and 1000 for --width, are plain
// text: they have to be kept equal to the tests in take and the initial values in Options.
std::string usage() {
  return "Usage: vqrdump FILE... [--json] [--channels LIST] [--time FORM]\n"
         "       vqrdump FILE --csv [--units] [--exact] [--defined-only] [ROWS] [--channels "
         "LIST]\n"
         "                  [--time FORM]\n"
         "       vqrdump FILE... --stats [--json] [--exact] [ROWS] [--channels LIST] [--time "
         "FORM]\n"
         "       vqrdump FILE --plot FILE.svg [--width N] [ROWS] [--channels LIST] [--time "
         "FORM]\n"
         "       vqrdump FILE... --gaps [--json] [--min-gap N] [ROWS] [--channels LIST] [--time "
         "FORM]\n"
         "Prints what the VQR data file FILE (FILE.vqr or FILE) holds. Without a mode: the\n"
         "header's description and a check of every channel's sample file. Several FILEs\n"
         "give one block each, in their order (an array with --json); one that fails is\n"
         "reported and left out.\n" +
         cli::optionsHelp(table) +
         "A value may also be joined to its option with '=': --from=3 is --from 3.\n"
         "Exit status: 0 done, 1 an error or a faulty sample file, 2 wrong usage.\n";
}

namespace {

// A file name ending in ".svg", in any letter case, after a name of its own.
bool svgName(const std::string& path) {
  const std::string name = fs_path::name(path);
  // A bare ".svg" has 4 characters and is refused, while "a.SVG" has 5 and passes once its last
  // four are in lower case.
  if (name.size() <= 4) return false;
  std::string ending = name.substr(name.size() - 4);
  // std::tolower is undefined for most negative values, and a byte above 127 may be a negative
  // char, hence the cast to unsigned char first.
  for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ending == ".svg";
}

// The first mode given is kept: naming it again, as in --csv --csv, passes, while --csv --stats
// fails and leaves options.mode at csv. haveMode lives in parse, so it lasts from one option to
// the next.
bool setMode(Options& options, Mode mode, bool& haveMode, std::string& problem) {
  if (haveMode && options.mode != mode) {
    problem = "Only one of --csv, --stats, --plot and --gaps";
    return false;
  }
  options.mode = mode;
  haveMode = true;
  return true;
}

// One option and its value into options.
bool take(const std::string& name, const std::string& value, Options& options, bool& haveMode,
          bool& haveWidth, bool& haveMinGap, std::string& problem) {
  if (name == "--csv") return setMode(options, Mode::csv, haveMode, problem);
  if (name == "--stats") return setMode(options, Mode::stats, haveMode, problem);
  if (name == "--gaps") return setMode(options, Mode::gaps, haveMode, problem);
  if (name == "--min-gap") {
    // The number goes into options.minGap before it is compared, so a refused 0 can stay there;
    // options are fit for use only when parse returns run.
    if (!cli::wholeNumber(value, options.minGap) || options.minGap < 1) {
      problem = "Bad number for --min-gap : " + value;
      return false;
    }
    // The default is 1 too, so only this flag tells parse that --min-gap was given, even as
    // --min-gap 1.
    haveMinGap = true;
    return true;
  }
  if (name == "--plot") {
    // The mode comes first, so --csv --plot x.txt is reported as two modes and not as a bad file
    // name.
    if (!setMode(options, Mode::plot, haveMode, problem)) return false;
    if (value.empty()) {
      problem = "Missing file name for --plot";
      return false;
    }
    if (value != "-" && !svgName(value)) {
      problem = "The plot is an SVG file: name it FILE.svg";
      return false;
    }
    options.plotFile = value;
    return true;
  }
  if (name == "--json") {
    options.json = true;
    return true;
  }
  if (name == "--units") {
    options.units = true;
    return true;
  }
  if (name == "--exact") {
    options.exact = true;
    return true;
  }
  if (name == "--defined-only") {
    options.definedOnly = true;
    return true;
  }
  if (cli::isRowOption(name)) return cli::readRowOption(name, value, options.range, problem);
  if (name == "--width") {
    // Both bounds are allowed: 10 and 10000 pass, 9 and 10001 do not.
    if (!cli::wholeNumber(value, options.width) || options.width < 10 || options.width > 10000) {
      problem = "Bad number for --width : " + value;
      return false;
    }
    haveWidth = true;
    return true;
  }
  if (name == "--channels") return cli::readChannelList(value, options.channels, problem);
  // --time, the one left in the table
  if (!cli::timeFormNamed(value, options.time.form)) {
    // An option without a branch above ends up in this last test and has its value read as a time
    // form.
    problem = "Bad value for --time : " + value;
    return false;
  }
  return true;
}

// Combinations that the options allow only together.
bool consistent(const Options& options, std::string& problem) {
  const bool samples = options.mode != Mode::describe;
  // The tests run in order and the first that fails sets the message: --plot a.svg --json --units
  // is reported for --json, not for --units. rowOptionsAgree is given problem to fill itself, so
  // its branch only returns.
  if (options.json && (options.mode == Mode::csv || options.mode == Mode::plot))
    problem = "--json goes with the description, --stats or --gaps only";
  else if (options.range.given() && !samples)
    problem = "--from, --to and --count need --csv, --stats, --plot or --gaps";
  else if (!cli::rowOptionsAgree(options.range, problem))
    return false;
  else if (options.units && options.mode != Mode::csv)
    problem = "--units needs --csv";
  else if (options.definedOnly && options.mode != Mode::csv)
    problem = "--defined-only needs --csv";
  else if (options.exact && options.mode != Mode::csv && options.mode != Mode::stats)
    problem = "--exact needs --csv or --stats";
  // An empty problem is the only sign of success here, so it must be empty on entry: text left in
  // it would read as a fault.
  return problem.empty();
}

}  // namespace

cli::Parsed parse(int argc, const char* const* argv, Options& options, std::string& problem) {
  bool haveMode = false, haveWidth = false, haveMinGap = false;
  const cli::Parsed parsed = cli::parse(
      argc, argv, optionTable(),
      [&](const std::string& name, const std::string& value, std::string& why) {
        return take(name, value, options, haveMode, haveWidth, haveMinGap, why);
      },
      [&](const std::string& operand, std::string&) {
        // Operands are taken in any number here, since the limit of one FILE depends on a mode
        // that may still follow.
        options.files.push_back(operand);
        return true;
      },
      problem);
  // Help and version leave before the tests below, so vqrdump --help needs no FILE.
  if (parsed != cli::Parsed::run) return parsed;
  // For --csv a b the message names b, the first FILE too many; the size test before it keeps
  // files[1] in range.
  if (options.files.empty())
    problem = "Missing FILE";
  else if (options.files.size() > 1 && (options.mode == Mode::csv || options.mode == Mode::plot))
    problem = "--csv and --plot take one FILE : " + options.files[1];
  else if (haveWidth && options.mode != Mode::plot)
    problem = "--width needs --plot";
  else if (haveMinGap && options.mode != Mode::gaps)
    problem = "--min-gap needs --gaps";
  else
    consistent(options, problem);
  // consistent writes into the same problem, so its own result need not be looked at.
  return problem.empty() ? cli::Parsed::run : cli::Parsed::fault;
}

}  // namespace vqrdump
