// vqrcat's command line: help, version and the usage faults, each of which makes nothing.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/recordings.h"
#include "support/test_support.h"

namespace {

using testing_support::TempDir;

testing_support::RunResult vqrcat(const TempDir& dir, const std::vector<std::string>& args) {
  return testing_support::run(VQRCAT_PATH, args, dir.path());
}

TEST(Help, ShowsEveryOption) {
  TempDir dir;
  for (const char* option : {"--help", "-h"}) {
    const auto result = vqrcat(dir, {option});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.rfind("Usage: vqrcat [OPTIONS] INPUT... OUTPUT\n", 0), 0u);
    for (const char* word : {"--overlap later", "--code f4", "--version"})
      EXPECT_NE(result.out.find(word), std::string::npos) << word;
  }
}

TEST(Version, NamesTheProgram) {
  TempDir dir;
  const auto result = vqrcat(dir, {"--version"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "vqrcat 1.0.0\n");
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
  const auto result = vqrcat(dir, GetParam().args);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, std::string("vqrcat: ") + GetParam().problem +
                            "\nTry 'vqrcat --help' for more information.\n");
  EXPECT_EQ(recordings::snapshot(dir), before);
}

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
