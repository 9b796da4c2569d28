// Each program with options declares them once: the list its parser takes and the option
// lines of its --help (which the bash completion reads) come from one table, so the two
// never disagree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "support/case_names.h"
#include "support/option_table_checks.h"
#include "vqrcat/options.h"
#include "vqrcp/options.h"
#include "vqrdump/options.h"
#include "vqredit/options.h"

namespace {

// Parses the words after the program's name: how the parse ended, the problem if any.
using Parse = cli::Parsed (*)(const std::vector<std::string>& args, std::string& problem);

template <typename Options, cli::Parsed (*parse)(int, const char* const*, Options&, std::string&)>
cli::Parsed parseWith(const std::vector<std::string>& args, std::string& problem) {
  std::vector<const char*> argv{"program"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  Options options;
  return parse(static_cast<int>(argv.size()), argv.data(), options, problem);
}

struct ProgramCase {
  const char* name;
  std::string (*usage)();
  std::vector<cli::Option> (*optionTable)();
  Parse parse;
};

using testing_support::case_printing::operator<<;

class ProgramOptions : public ::testing::TestWithParam<ProgramCase> {};

// Every option the parser takes starts a line of the help with its value word, and
// every option the help lists on a line of its own is taken.
TEST_P(ProgramOptions, HelpListsExactlyTheOptionsTheParserTakes) {
  option_table_checks::expectHelpListsExactly(GetParam().usage(), GetParam().optionTable());
}

// The table is what the parser reads: each of its options is known to it, with or
// without a value as the table says.
TEST_P(ProgramOptions, ParserTakesEveryOptionOfTheTable) {
  for (const cli::Option& option : GetParam().optionTable()) {
    std::string problem;
    GetParam().parse({option.name, "1"}, problem);
    const std::string name = option.name;
    EXPECT_NE(problem, "Unknown option : " + name);
    EXPECT_NE(problem, "No value allowed for " + name);
    GetParam().parse({option.name}, problem);
    EXPECT_EQ(problem.rfind("Missing value after " + name, 0) == 0 ||
                  problem.rfind("Missing number after " + name, 0) == 0,
              option.takes != cli::Takes::nothing)
        << problem;
  }
  std::string problem;
  EXPECT_EQ(GetParam().parse({"--help"}, problem), cli::Parsed::help);
  EXPECT_EQ(GetParam().parse({"--not-an-option"}, problem), cli::Parsed::fault);
  EXPECT_EQ(problem, "Unknown option : --not-an-option");
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramOptions,
    ::testing::Values(ProgramCase{"vqrcp", vqrcp::usage, vqrcp::optionTable,
                                  parseWith<vqrcp::Options, vqrcp::parse>},
                      ProgramCase{"vqrcat", vqrcat::usage, vqrcat::optionTable,
                                  parseWith<vqrcat::Options, vqrcat::parse>},
                      ProgramCase{"vqredit", vqredit::usage, vqredit::optionTable,
                                  parseWith<vqredit::Options, vqredit::parse>},
                      ProgramCase{"vqrdump", vqrdump::usage, vqrdump::optionTable,
                                  parseWith<vqrdump::Options, vqrdump::parse>}),
    testing_support::namedBy(&ProgramCase::name));

}  // namespace
