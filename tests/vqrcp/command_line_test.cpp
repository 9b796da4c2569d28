// vqrcp's command line: help, version and the usage faults, each of which makes nothing.
#include <gtest/gtest.h>

#include "support/command_line_checks.h"

namespace {

using command_line_checks::UsageCase;

const command_line_checks::Program vqrcpProgram{VQRCP_PATH, "vqrcp"};

TEST(Help, ShowsEveryOption) {
  command_line_checks::expectHelp(vqrcpProgram, "Usage: vqrcp [OPTIONS] INPUT OUTPUT\n",
                                  {"--channels LIST", "--from WHEN", "--to WHEN", "--count N",
                                   "--move", "--version", "@SECONDS", "INPUT... DIRECTORY"});
}

TEST(Version, NamesTheProgram) { command_line_checks::expectVersion(vqrcpProgram); }

class UsageFault : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageFault, NamesItPointsToHelpAndMakesNothing) {
  command_line_checks::expectUsageFault(vqrcpProgram, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UsageFault,
    ::testing::Values(
        UsageCase{{}, "Missing INPUT and OUTPUT"}, UsageCase{{"rec"}, "Missing OUTPUT"},
        UsageCase{{"rec", "out", "--bogus"}, "Unknown option : --bogus"},
        UsageCase{{"rec", "out", "--from"}, "Missing value after --from"},
        UsageCase{{"rec", "out", "--count"}, "Missing number after --count"},
        UsageCase{{"rec", "out", "--count", "-1"}, "Bad number for --count : -1"},
        UsageCase{{"rec", "out", "--channels", "1,,2"}, "Empty entry in --channels : 1,,2"},
        UsageCase{{"rec", "out", "--to", "1", "--count", "1"},
                  "--count and --to exclude each other"},
        UsageCase{{"rec", "out", "--move=yes"}, "No value allowed for --move"},
        UsageCase{{"rec", "out", "--move", "--channels", "1"},
                  "--move takes the whole recording: not with --channels, --from, --to or "
                  "--count"},
        UsageCase{{"rec", "out", "--count=1", "--move"},
                  "--move takes the whole recording: not with --channels, --from, --to or "
                  "--count"}));

}  // namespace
