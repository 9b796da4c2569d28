// vqrcat's command line: help, version and the usage faults, each of which makes nothing.
#include <gtest/gtest.h>

#include "support/command_line_checks.h"

namespace {

using command_line_checks::UsageCase;

// The path starts the built binary; the name is handed over with it, and the checks of help,
// version and usage faults below share this one pair.
const command_line_checks::Program vqrcatProgram{VQRCAT_PATH, "vqrcat"};

TEST(Help, ShowsEveryOption) {
  command_line_checks::expectHelp(vqrcatProgram, "Usage: vqrcat [OPTIONS] INPUT... OUTPUT\n",
                                  {"--overlap later", "--code f4", "--version"});
}

TEST(Version, NamesTheProgram) { command_line_checks::expectVersion(vqrcatProgram); }

class UsageFault : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageFault, NamesItPointsToHelpAndMakesNothing) {
  command_line_checks::expectUsageFault(vqrcatProgram, GetParam());
}

// With a single name given, that name counts as INPUT, so OUTPUT is the one reported missing, also
// when an option and its value come first. The option faults carry both names, leaving nothing
// else wrong with them, and cover a value given as its own argument and one joined by an equals
// sign.
INSTANTIATE_TEST_SUITE_P(
    Faults, UsageFault,
    ::testing::Values(UsageCase{{}, "Missing INPUT and OUTPUT"},
                      UsageCase{{"rec"}, "Missing OUTPUT"},
                      UsageCase{{"--code", "f4", "rec"}, "Missing OUTPUT"},
                      UsageCase{{"rec", "out", "--bogus"}, "Unknown option : --bogus"},
                      UsageCase{{"rec", "out", "--overlap"}, "Missing value after --overlap"},
                      UsageCase{{"rec", "out", "--overlap", "earlier"},
                                "Bad value for --overlap : earlier"},
                      UsageCase{{"rec", "out", "--code=u2"}, "Bad value for --code : u2"}));

}  // namespace
