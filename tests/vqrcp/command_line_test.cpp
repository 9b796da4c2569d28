// vqrcp's command line: help, version and the usage faults, each of which makes nothing.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/recordings.h"
#include "support/test_support.h"

namespace {

using testing_support::TempDir;

testing_support::RunResult vqrcp(const TempDir& dir, const std::vector<std::string>& args) {
  return testing_support::run(VQRCP_PATH, args, dir.path());
}

TEST(Help, ShowsEveryOption) {
  TempDir dir;
  for (const char* option : {"--help", "-h"}) {
    const auto result = vqrcp(dir, {option});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.rfind("Usage: vqrcp [OPTIONS] INPUT OUTPUT\n", 0), 0u);
    for (const char* word : {"--channels LIST", "--from WHEN", "--to WHEN", "--count N", "--move",
                             "--version", "@SECONDS"})
      EXPECT_NE(result.out.find(word), std::string::npos) << word;
  }
}

TEST(Version, NamesTheProgram) {
  TempDir dir;
  const auto result = vqrcp(dir, {"--version"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "vqrcp 1.0.0\n");
}

struct UsageCase {
  std::vector<std::string> args;
  const char* problem;
};

void PrintTo(const UsageCase& c, std::ostream* os) { testing_support::printValues(os, c.args); }

class UsageFault : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageFault, NamesItPointsToHelpAndMakesNothing) {
  TempDir dir;
  recordings::Recording recording;
  recording.channels = {recordings::channel(1, vqr_code::f4, 0, {1, 2}, "X", "V")};
  ASSERT_TRUE(recordings::write(dir / "rec", recording));
  const auto before = recordings::snapshot(dir);
  const auto result = vqrcp(dir, GetParam().args);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, std::string("vqrcp: ") + GetParam().problem +
                            "\nTry 'vqrcp --help' for more information.\n");
  EXPECT_EQ(recordings::snapshot(dir), before);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UsageFault,
    ::testing::Values(
        UsageCase{{}, "Missing INPUT and OUTPUT"}, UsageCase{{"rec"}, "Missing OUTPUT"},
        UsageCase{{"rec", "out", "more"}, "Too many arguments : more"},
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
