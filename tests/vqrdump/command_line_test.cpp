// vqrdump's command line: help, version, usage faults and the files it cannot read.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/option_table_checks.h"
#include "support/test_support.h"
#include "vqrdump/dump_fixture.h"
#include "vqrdump/options.h"

namespace {

using testing_support::case_printing::operator<<;

using dump_test::vqrdump;
using testing_support::TempDir;
using testing_support::writeFile;

// Second line of standard error after each usage fault. Faults of a file or of the output come
// without it.
const char* const tryLine = "Try 'vqrdump --help' for more information.\n";

// No recording is written, so "rec" does not exist: a request for help is answered before a
// missing file could matter.
TEST(Help, GoesToStandardOutput) {
  TempDir dir;
  for (const char* option : {"--help", "-h"}) {
    auto result = vqrdump(dir, {"rec", option});
    EXPECT_EQ(result.exitCode, 0) << option;
    EXPECT_EQ(result.err, "") << option;
    // A search with rfind from position 0 can match only at the start, so this demands that the
    // help begins with the usage line.
    EXPECT_EQ(result.out.rfind("Usage: vqrdump FILE", 0), 0u) << option;
  }
}

// Shell completion is derived from the help text: it names every option and every value.
TEST(Help, NamesEveryOptionAndValue) {
  TempDir dir;
  const std::string help = vqrdump(dir, {"--help"}).out;
  for (const char* word : {"--csv",      "--stats",       "--plot",           "--json",
                           "--channels", "--time",        "native",           "iso",
                           "epoch",      "--units",       "--width",          "--help",
                           "-h",         "--version",     "--from",           "--to",
                           "--count",    "@SECONDS",      "native|iso|epoch", "--plot FILE.svg",
                           "--exact",    "--defined-only"})
    EXPECT_NE(help.find(word), std::string::npos) << word;
}

// The parser's table and the help (which the bash completion reads) are one: every
// option the parser takes starts a line of the help with its value word, and every
// option the help lists is taken.
TEST(Help, ListsExactlyTheOptionsTheParserTakes) {
  // Both sides come from the functions linked into the test, not from a run of the program.
  option_table_checks::expectHelpListsExactly(vqrdump::usage(), vqrdump::optionTable());
}

// No FILE is given, and that is no fault here. The whole output is compared, so a new version
// number has to be changed in this test too.
TEST(Version, NamesTheProgramAndItsVersion) {
  TempDir dir;
  auto result = vqrdump(dir, {"--version"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "vqrdump 1.0.0\n");
}

// `problem` is the text between "vqrdump: " and the line's end. `fields()` leaves it out and
// returns a tuple of references, which must not outlive the case.
struct UsageCase {
  std::vector<std::string> args;
  std::string problem;
  auto fields() const { return std::tie(args); }
};

// The refusal of a text that --from or --to does not take names the forms they take.
std::string badInstant(const std::string& option, const std::string& value) {
  // The refused text is appended as it was given, so an empty value leaves a message that ends in
  // " : ".
  return "Bad index or instant for " + option +
         " (a grid index, YYYY-MM-DD[THH:MM[:SS[.ffffff]][Z|+HH:MM|-HH:MM]] with T or a space, "
         "DD.MM.YYYY HH:MM:SS or @SECONDS) : " +
         value;
}

class UsageFault : public ::testing::TestWithParam<UsageCase> {};

// The fault in one line, then the pointer to --help; nothing on standard output, exit 2.
TEST_P(UsageFault, NamesTheFaultThenPointsToHelp) {
  TempDir dir;
  // A readable recording is in place, so the fault can come only from the arguments. Exit code 2
  // sets it apart from the 1 of a file that cannot be read.
  dump_test::writeRecording(dir, "rec");
  auto result = vqrdump(dir, GetParam().args);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "vqrdump: " + GetParam().problem + "\n" + tryLine);
}

// An unknown option is named without its "=value". With two files, the message names the second
// one, whether the mode's option stands before or after them.
INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageFault,
    ::testing::Values(
        UsageCase{{}, "Missing FILE"}, UsageCase{{"--csv"}, "Missing FILE"},
        UsageCase{{"rec", "--bogus"}, "Unknown option : --bogus"},
        UsageCase{{"rec", "--bogus=1"}, "Unknown option : --bogus"},
        UsageCase{{"rec", "-x"}, "Unknown option : -x"},
        UsageCase{{"rec", "other", "--csv"}, "--csv and --plot take one FILE : other"},
        UsageCase{{"--plot", "p.svg", "rec", "other"}, "--csv and --plot take one FILE : other"},
        UsageCase{{"rec", "--csv=yes"}, "No value allowed for --csv"},
        UsageCase{{"rec", "--json=1"}, "No value allowed for --json"}));

// Options that take a number say "number" where the others say "value". An empty name in "--plot="
// has its own message, since there a value is present but holds nothing.
INSTANTIATE_TEST_SUITE_P(
    MissingValues, UsageFault,
    ::testing::Values(UsageCase{{"rec", "--csv", "--from"}, "Missing value after --from"},
                      UsageCase{{"rec", "--csv", "--to"}, "Missing value after --to"},
                      UsageCase{{"rec", "--csv", "--count"}, "Missing number after --count"},
                      UsageCase{{"rec", "--plot"}, "Missing value after --plot"},
                      UsageCase{{"rec", "--plot="}, "Missing file name for --plot"},
                      UsageCase{{"rec", "--channels"}, "Missing value after --channels"},
                      UsageCase{{"rec", "--time"}, "Missing value after --time"},
                      UsageCase{{"rec", "--plot", "p.svg", "--width"},
                                "Missing number after --width"}));

// The word after an option is its value even if it begins with "-", so "--from -1" is a bad index
// and not an unknown option. 2147483648 is one more than a 32-bit int holds. Values are matched by
// case: "ISO" is refused although "iso" is a listed form. A plot's name needs something before
// ".svg" in its last part, which "dir/.svg" lacks.
INSTANTIATE_TEST_SUITE_P(
    BadValues, UsageFault,
    ::testing::Values(
        UsageCase{{"rec", "--csv", "--from", "abc"}, badInstant("--from", "abc")},
        UsageCase{{"rec", "--csv", "--from", ""}, badInstant("--from", "")},
        UsageCase{{"rec", "--csv", "--from", "1x"}, badInstant("--from", "1x")},
        UsageCase{{"rec", "--csv", "--from", " 1"}, badInstant("--from", " 1")},
        UsageCase{{"rec", "--csv", "--from", "+1"}, badInstant("--from", "+1")},
        UsageCase{{"rec", "--csv", "--from", "1.5"}, badInstant("--from", "1.5")},
        UsageCase{{"rec", "--csv", "--from", "-1"}, badInstant("--from", "-1")},
        UsageCase{{"rec", "--csv", "--from", "2147483648"}, badInstant("--from", "2147483648")},
        UsageCase{{"rec", "--csv", "--to", "2000-13-01T00:00:00"},
                  badInstant("--to", "2000-13-01T00:00:00")},
        UsageCase{{"rec", "--csv", "--to=32.01.2000 00:00:00"},
                  badInstant("--to", "32.01.2000 00:00:00")},
        UsageCase{{"rec", "--csv", "--to", "@1e9"}, badInstant("--to", "@1e9")},
        UsageCase{{"rec", "--csv", "--count", "-1"}, "Bad number for --count : -1"},
        UsageCase{{"rec", "--csv", "--count=-1"}, "Bad number for --count : -1"},
        UsageCase{{"rec", "--csv", "--count", "2147483648"}, "Bad number for --count : 2147483648"},
        UsageCase{{"rec", "--time", "local"}, "Bad value for --time : local"},
        UsageCase{{"rec", "--time=ISO"}, "Bad value for --time : ISO"},
        UsageCase{{"rec", "--channels", "1,,2"}, "Empty entry in --channels : 1,,2"},
        UsageCase{{"rec", "--channels="}, "Empty entry in --channels : "},
        UsageCase{{"rec", "--plot", "p.svg", "--width", "9"}, "Bad number for --width : 9"},
        UsageCase{{"rec", "--plot", "p.svg", "--width=10001"}, "Bad number for --width : 10001"},
        UsageCase{{"rec", "--plot", "x.png"}, "The plot is an SVG file: name it FILE.svg"},
        UsageCase{{"rec", "--plot", "svg"}, "The plot is an SVG file: name it FILE.svg"},
        UsageCase{{"rec", "--plot", "dir/.svg"}, "The plot is an SVG file: name it FILE.svg"},
        UsageCase{{"rec", "--plot", "p.svg/"}, "The plot is an SVG file: name it FILE.svg"},
        UsageCase{{"rec", "--plot", "p.svgz"}, "The plot is an SVG file: name it FILE.svg"}));

// Most of these options are valid by themselves and are refused for what they are combined with or
// what they lack. "--json" alone selects no mode that takes a window, so with "--count" the
// message asks for one of the four modes. "--gaps" with "--units" is reported as a missing
// "--csv", not as a clash of modes.
INSTANTIATE_TEST_SUITE_P(
    Combinations, UsageFault,
    ::testing::Values(
        UsageCase{{"rec", "--csv", "--json"},
                  "--json goes with the description, --stats or --gaps only"},
        UsageCase{{"rec", "--plot", "p.svg", "--json"},
                  "--json goes with the description, --stats or --gaps only"},
        UsageCase{{"rec", "--csv", "--stats"}, "Only one of --csv, --stats, --plot and --gaps"},
        UsageCase{{"rec", "--stats", "--plot", "p.svg"},
                  "Only one of --csv, --stats, --plot and --gaps"},
        UsageCase{{"rec", "--from", "1"},
                  "--from, --to and --count need --csv, --stats, --plot or --gaps"},
        UsageCase{{"rec", "--json", "--count", "1"},
                  "--from, --to and --count need --csv, --stats, --plot or --gaps"},
        UsageCase{{"rec", "--csv", "--count", "1", "--to", "2"},
                  "--count and --to exclude each other"},
        UsageCase{{"rec", "--stats", "--units"}, "--units needs --csv"},
        UsageCase{{"rec", "--csv", "--width", "100"}, "--width needs --plot"},
        UsageCase{{"rec", "--gaps", "--csv"}, "Only one of --csv, --stats, --plot and --gaps"},
        UsageCase{{"rec", "--csv", "--min-gap", "2"}, "--min-gap needs --gaps"},
        UsageCase{{"rec", "--gaps", "--min-gap", "0"}, "Bad number for --min-gap : 0"},
        UsageCase{{"rec", "--gaps", "--min-gap=x"}, "Bad number for --min-gap : x"},
        UsageCase{{"rec", "--gaps", "--min-gap"}, "Missing number after --min-gap"},
        UsageCase{{"rec", "--gaps", "--units"}, "--units needs --csv"},
        UsageCase{{"rec", "--exact"}, "--exact needs --csv or --stats"},
        UsageCase{{"rec", "--plot", "p.svg", "--exact"}, "--exact needs --csv or --stats"},
        UsageCase{{"rec", "--stats", "--defined-only"}, "--defined-only needs --csv"},
        UsageCase{{"rec", "--csv", "--exact=1"}, "No value allowed for --exact"}));

// Both spellings of a value give the same output.
TEST(Options, ValueAfterAnEqualsSign) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  const auto spaced = vqrdump(dir, {"rec", "--csv", "--from", "1", "--time", "native"});
  const auto joined = vqrdump(dir, {"rec", "--csv", "--from=1", "--time=native"});
  EXPECT_EQ(spaced.exitCode, 0) << spaced.err;
  EXPECT_EQ(joined.exitCode, 0) << joined.err;
  EXPECT_EQ(joined.out, spaced.out);
  // The first 37 characters are the heading of 11, its line end included, and the first row's
  // instant of 26. Starting at index 1 gives 00:00:10, which shows that the window was applied and
  // the native form used.
  EXPECT_EQ(joined.out.substr(0, 37), "time,X,T,3\n01.01.2000 00:00:10.000000");
}

// `name` is passed on the command line, with or without ".vqr", and `shown` is the form without it
// that the message must carry.
struct UnreadableCase {
  const char* name;
  std::string header;  // "" writes no header file
  const char* shown;   // the name as the message shows it
  const char* reason;
  auto fields() const { return std::tie(name, header); }
};

class Unreadable : public ::testing::TestWithParam<UnreadableCase> {};

// One line on standard error, "vqrdump: NAME: REASON" with the library's reason, exit 1,
// in every mode; the message shows the name without ".vqr".
TEST_P(Unreadable, OneLineWithTheReasonAndExitOne) {
  TempDir dir;
  // The header always goes to bad.vqr, so a case that has one must be named "bad" or "bad.vqr". An
  // empty header leaves the directory without the file.
  if (!GetParam().header.empty()) writeFile(dir / "bad.vqr", GetParam().header);
  for (const std::vector<std::string>& mode : std::vector<std::vector<std::string>>{
           {}, {"--csv"}, {"--json"}, {"--stats"}, {"--plot", "p.svg"}}) {
    auto result = vqrdump(dir, dump_test::joined({GetParam().name}, mode));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "vqrdump: " + std::string(GetParam().shown) + ": " + GetParam().reason + "\n");
  }
  // The plot mode must fail before it creates its output, so that no empty or partial SVG file
  // stays behind.
  EXPECT_FALSE(testing_support::fileExists(dir / "p.svg"));
}

const char* const cannotOpen =
    "its header file cannot be opened (missing, unreadable or not a regular file)";

// Each header passes the checks before the one it is meant to fail. "#vqr" has 4 of the 8 bytes,
// "#other00" has all 8 but is unknown, and "fil" stands where the key "file" is expected. The
// header with a zero interval names its own file correctly, so that the interval is the fault
// found.
INSTANTIATE_TEST_SUITE_P(
    Files, Unreadable,
    ::testing::Values(
        UnreadableCase{"missing.vqr", "", "missing", cannotOpen},
        UnreadableCase{"sub/missing", "", "sub/missing", cannotOpen},
        UnreadableCase{"bad", "#vqrBZ20[]\n", "bad",
                       "its header is compressed (#vqrBZ20), which cannot be read"},
        UnreadableCase{"bad", "#vqr", "bad", "its header file is shorter than the 8-byte magic"},
        UnreadableCase{"bad.vqr", "#other00\n[]\n", "bad",
                       "its header is of no known type (no VQR magic)"},
        UnreadableCase{"bad", "#vqrTXT0\n[info]\n fil{bad}\n[]\n", "bad",
                       "its header text is invalid (syntax, a key, a value or a section)"},
        UnreadableCase{"bad", "#vqrTXT0\n[info]\n file{bad}\n sampling{0s}\n[]\n", "bad",
                       "its sampling interval is zero"},
        UnreadableCase{"bad", "#vqrTXT0\n[info]\n file{other}\n[]\n", "bad",
                       "its [info] file key names another data file (copied or renamed by hand: "
                       "vqredit --fix-name repairs it)"}));

// A recording copied under a new name keeps the old name in its file key: vqrdump says
// so, and points to the repair, instead of only refusing it.
TEST(Unreadable, RenamedCopySaysWhy) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  // Only the header is copied. Its file key still says "rec" while the file is now called "copy",
  // and the name is refused whether or not there are sample files beside it.
  std::filesystem::copy_file(dir / "rec.vqr", dir / "copy.vqr");
  auto result = vqrdump(dir, {"copy"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "vqrdump: copy: its [info] file key names another data file (copied or renamed by "
            "hand: vqredit --fix-name repairs it)\n");
}

// "--" ends the options, so a file whose name begins with "-" can be dumped.
TEST(Options, DoubleDashEndsTheOptions) {
  // Without the "--", a word such as "-rec" would be read as an option, as "-x" is in the usage
  // faults.
  TempDir dir;
  dump_test::writeRecording(dir, "-rec");
  auto result = vqrdump(dir, {"--csv", "--", "-rec"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out.substr(0, 11), "time,X,T,3\n");
}

// Each write to /dev/full fails for lack of space. Short output may sit in a buffer until the
// program ends, so the failure has to be noticed at the last flush too, even for the help and the
// version.
TEST(Output, FullStandardOutputIsAnError) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  for (const char* mode : {"", "--csv", "--json", "--stats", "--help", "--version"}) {
    // The "sh" after the script becomes $0, and the words appended below become "$@", so they must
    // follow it. The mode is part of the script's text, where an empty one adds no argument.
    // Through exec the program replaces the shell, and its exit code is the one that is checked.
    std::vector<std::string> command{"/bin/sh", "-c",
                                     std::string("exec \"$@\" rec ") + mode + " >/dev/full", "sh"};
    for (const std::string& word : testing_support::commandFor(dump_test::vqrdumpPath()))
      command.push_back(word);
    auto result = testing_support::runCommand(command, dir.path());
    EXPECT_EQ(result.exitCode, 1) << mode;
    // Standard error is not redirected, so the message can still be read. It has no "vqrdump: "
    // before it, unlike the messages for arguments and files.
    EXPECT_EQ(result.err, "Error writing standard output\n") << mode;
  }
}

}  // namespace
