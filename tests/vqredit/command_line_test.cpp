// vqredit's command line: help, version and the usage faults, each of which changes
// nothing.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/recordings.h"
#include "support/test_support.h"

namespace {

using testing_support::TempDir;

testing_support::RunResult vqredit(const TempDir& dir, const std::vector<std::string>& args) {
  return testing_support::run(VQREDIT_PATH, args, dir.path());
}

TEST(Help, ShowsEveryOption) {
  TempDir dir;
  for (const char* option : {"--help", "-h"}) {
    const auto result = vqredit(dir, {option});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.rfind("Usage: vqredit [OPTIONS] RECORDING\n", 0), 0u);
    for (const char* word :
         {"--site TEXT", "--latitude", "--longitude", "--height", "--comment", "--channel N|NAME",
          "--name", "--unit", "--scale NUMBER", "--sensitivity", "--base", "--rotation",
          "--delay INTERVAL", "--fix-name", "--dry-run", "--version"})
      EXPECT_NE(result.out.find(word), std::string::npos) << word;
  }
}

TEST(Version, NamesTheProgram) {
  TempDir dir;
  const auto result = vqredit(dir, {"--version"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "vqredit 1.0.0\n");
}

struct UsageCase {
  std::vector<std::string> args;
  const char* problem;
};

void PrintTo(const UsageCase& c, std::ostream* os) { testing_support::printValues(os, c.args); }

class UsageFault : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageFault, NamesItPointsToHelpAndChangesNothing) {
  TempDir dir;
  recordings::Recording recording;
  recording.channels = {recordings::channel(1, vqr_code::f4, 0, {1, 2}, "X", "V")};
  ASSERT_TRUE(recordings::write(dir / "rec", recording));
  const auto before = recordings::snapshot(dir);
  const auto result = vqredit(dir, GetParam().args);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, std::string("vqredit: ") + GetParam().problem +
                            "\nTry 'vqredit --help' for more information.\n");
  EXPECT_EQ(recordings::snapshot(dir), before);
}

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
