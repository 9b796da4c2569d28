// The shared option parser: what it hands to a program's handlers, in what order, and the
// usage faults it reports itself.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/case_names.h"

namespace {

using testing_support::case_printing::operator<<;

using cli::Parsed;
using cli::Takes;

const std::vector<cli::Option> table = {
    {"--flag", Takes::nothing}, {"--name", Takes::text}, {"--count", Takes::number}};

struct ParseCase {
  std::vector<std::string> args;
  Parsed parsed;
  std::string seen;  // the handlers' calls: "name=value;" for options, "[operand];"
  std::string problem;
  auto fields() const { return std::tie(args); }
};

class CommandLine : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLine, HandsOptionsAndOperandsOverInOrder) {
  std::vector<const char*> argv{"prog"};
  for (const std::string& arg : GetParam().args) argv.push_back(arg.c_str());
  std::string seen, problem = "left over";
  const Parsed parsed = cli::parse(
      static_cast<int>(argv.size()), argv.data(), table,
      [&](const std::string& name, const std::string& value, std::string& why) {
        seen += name + "=" + value + ";";
        if (value != "bad") return true;
        why = "Bad value for " + name;
        return false;
      },
      [&](const std::string& operand, std::string& why) {
        seen += "[" + operand + "];";
        if (operand != "three") return true;
        why = "Too many arguments : " + operand;
        return false;
      },
      problem);
  EXPECT_EQ(parsed, GetParam().parsed);
  EXPECT_EQ(seen, GetParam().seen);
  EXPECT_EQ(problem, GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    Accepted, CommandLine,
    ::testing::Values(
        ParseCase{{}, Parsed::run, "", ""},
        ParseCase{{"a", "--flag", "b"}, Parsed::run, "[a];--flag=;[b];", ""},
        ParseCase{{"--name", "x", "--count=3"}, Parsed::run, "--name=x;--count=3;", ""},
        // The word after an option that takes a value is its value, whatever it looks like.
        ParseCase{{"--name", "--flag"}, Parsed::run, "--name=--flag;", ""},
        ParseCase{{"--name=", "--name=a=b"}, Parsed::run, "--name=;--name=a=b;", ""},
        // "-" is an operand; "--" makes every later word one.
        ParseCase{{"-", "--", "--flag", "-x"}, Parsed::run, "[-];[--flag];[-x];", ""}));

INSTANTIATE_TEST_SUITE_P(
    HelpAndVersion, CommandLine,
    ::testing::Values(ParseCase{{"--help", "--bogus"}, Parsed::help, "", ""},
                      ParseCase{{"a", "-h"}, Parsed::help, "[a];", ""},
                      ParseCase{{"--version", "--help"}, Parsed::version, "", ""},
                      // Faults before them still count; values are not options.
                      ParseCase{
                          {"--bogus", "--help"}, Parsed::fault, "", "Unknown option : --bogus"},
                      ParseCase{{"--name", "--help"}, Parsed::run, "--name=--help;", ""},
                      ParseCase{{"--", "--help"}, Parsed::run, "[--help];", ""}));

INSTANTIATE_TEST_SUITE_P(
    Faults, CommandLine,
    ::testing::Values(ParseCase{{"--bogus=1"}, Parsed::fault, "", "Unknown option : --bogus"},
                      ParseCase{{"-x"}, Parsed::fault, "", "Unknown option : -x"},
                      ParseCase{{"-h=1"}, Parsed::fault, "", "Unknown option : -h=1"},
                      ParseCase{{"--flag=1"}, Parsed::fault, "", "No value allowed for --flag"},
                      ParseCase{{"--help="}, Parsed::fault, "", "No value allowed for --help"},
                      ParseCase{{"--name"}, Parsed::fault, "", "Missing value after --name"},
                      ParseCase{{"--count"}, Parsed::fault, "", "Missing number after --count"},
                      // The handlers' refusals end the parse where they happen.
                      ParseCase{{"--name", "bad", "--help"},
                                Parsed::fault,
                                "--name=bad;",
                                "Bad value for --name"},
                      ParseCase{{"one", "three", "--help"},
                                Parsed::fault,
                                "[one];[three];",
                                "Too many arguments : three"}));

TEST(UsageFault, NamesTheProblemThenPointsToHelp) {
  std::ostringstream err;
  EXPECT_EQ(cli::usageFault("vqrcp", "Missing OUTPUT", err), 2);
  EXPECT_EQ(err.str(), "vqrcp: Missing OUTPUT\nTry 'vqrcp --help' for more information.\n");
}

TEST(PrintText, FailedOutputIsStatusOne) {
  std::ostringstream out, err;
  EXPECT_EQ(cli::printText(out, cli::versionText("vqrcat"), err), 0);
  EXPECT_EQ(out.str(), "vqrcat 1.0.0\n");
  EXPECT_EQ(err.str(), "");
  out.setstate(std::ios::badbit);
  EXPECT_EQ(cli::printText(out, "text", err), 1);
  EXPECT_EQ(err.str(), "Error writing standard output\n");
}

// The help's columns: the text from column 19, on a line of its own after a long name
// and value, each further line indented to it.
TEST(OptionHelp, LinesFromTheTable) {
  EXPECT_EQ(cli::optionHelp({{"--flag", Takes::nothing, nullptr, "sets it"},
                             {"--count", Takes::number, "N", "at most N\nof them"},
                             {"--choose", Takes::text, "one|two|three", "a word"},
                             {"--name", Takes::text, "LONGWORD", "fits exactly"}}),
            "  --flag           sets it\n"
            "  --count N        at most N\n"
            "                   of them\n"
            "  --choose one|two|three\n"
            "                   a word\n"
            "  --name LONGWORD  fits exactly\n");
  EXPECT_EQ(cli::optionHelp({{"--a", Takes::nothing, nullptr, "x"}}, 8), "  --a   x\n");
  EXPECT_EQ(cli::standardOptionHelp(),
            "  --help (-h)      print this help and exit\n"
            "  --version        print the version and exit\n");
}

// An option without help shares the help of the one above it: its name line stands
// alone, with no padding after it and no empty help line below it, long or short.
TEST(OptionHelp, WithoutHelpTheNameLineAlone) {
  EXPECT_EQ(cli::optionHelp({{"--scale", Takes::number, "N", "scale, sensitivity and base"},
                             {"--sensitivity", Takes::number, "NUMBER"},
                             {"--base", Takes::number, "N"}}),
            "  --scale N        scale, sensitivity and base\n"
            "  --sensitivity NUMBER\n"
            "  --base N\n");
}

TEST(WholeNumber, DigitsUpToIntMaxOnly) {
  int value = -1;
  EXPECT_TRUE(cli::wholeNumber("0", value));
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(cli::wholeNumber("2147483647", value));
  EXPECT_EQ(value, 2147483647);
  for (const char* text : {"", "-1", "+1", " 1", "1 ", "1.0", "0x1", "2147483648"})
    EXPECT_FALSE(cli::wholeNumber(text, value)) << text;
}

}  // namespace
