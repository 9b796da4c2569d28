// vqredit's command line: help, version and the usage faults, each of which changes
// nothing.
#include <gtest/gtest.h>

#include "support/command_line_checks.h"

namespace {

using command_line_checks::UsageCase;

// Hands one program description to the shared command-line checks, for the help, the version and a
// table of faulty argument lists. Each UsageCase pairs the arguments with the message expected for
// them, and the suite runs the same check once per pair. The program is started through its path;
// the messages are compared by the shared checks.
const command_line_checks::Program vqreditProgram{VQREDIT_PATH, "vqredit"};

TEST(Help, ShowsEveryOption) {
  command_line_checks::expectHelp(
      vqreditProgram, "Usage: vqredit [OPTIONS] RECORDING\n",
      {"--site TEXT", "--latitude", "--longitude", "--height", "--comment", "--channel N|NAME",
       "--name", "--unit", "--scale NUMBER", "--sensitivity", "--base", "--rotation",
       "--delay INTERVAL", "--fix-name", "--dry-run", "--version"});
}

TEST(Version, NamesTheProgram) { command_line_checks::expectVersion(vqreditProgram); }

class UsageFault : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageFault, NamesItPointsToHelpAndChangesNothing) {
  command_line_checks::expectUsageFault(vqreditProgram, GetParam());
}

// Options of a channel need --channel before them, and a --channel must be followed by a change of
// its own: in "--channel 1 --site x" the site belongs to the recording, so channel 1 is still left
// without one. Numbers must parse whole, so "1,5" and " 1" are both refused. The message for " 1"
// has two blanks after the colon, one from the message and one from the value.
INSTANTIATE_TEST_SUITE_P(
    Faults, UsageFault,
    ::testing::Values(
        UsageCase{{}, "Missing RECORDING"}, UsageCase{{"--site", "x"}, "Missing RECORDING"},
        UsageCase{{"rec"}, "Nothing to change"},
        UsageCase{{"rec", "other", "--site", "x"}, "Too many arguments : other"},
        UsageCase{{"rec", "--bogus"}, "Unknown option : --bogus"},
        UsageCase{{"rec", "--site"}, "Missing value after --site"},
        UsageCase{{"rec", "--channel", "1", "--scale"}, "Missing number after --scale"},
        UsageCase{{"rec", "--dry-run=1"}, "No value allowed for --dry-run"},
        UsageCase{{"rec", "--unit", "V"}, "--unit needs --channel before it"},
        UsageCase{{"rec", "--delay=1s"}, "--delay needs --channel before it"},
        UsageCase{{"rec", "--channel", "1"}, "Nothing to change after --channel 1"},
        UsageCase{{"rec", "--channel", "1", "--site", "x"}, "Nothing to change after --channel 1"},
        UsageCase{{"rec", "--channel", ""}, "Missing channel for --channel"},
        UsageCase{{"rec", "--channel", "1", "--scale", "x"}, "Bad number for --scale : x"},
        UsageCase{{"rec", "--channel", "1", "--base", "1,5"}, "Bad number for --base : 1,5"},
        UsageCase{{"rec", "--channel", "1", "--rotation", " 1"}, "Bad number for --rotation :  1"},
        UsageCase{{"rec", "--channel", "1", "--delay", "soon"},
                  "Bad interval for --delay : soon"}));

}  // namespace
