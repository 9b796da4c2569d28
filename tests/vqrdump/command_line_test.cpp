// vqrdump's command line: help, usage faults and the files it cannot read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "vqrdump/dump_fixture.h"

namespace {

using dump_test::vqrdump;
using testing_support::TempDir;
using testing_support::writeFile;

// --help's text on standard output; also what follows a usage fault on standard error.
std::string helpText() {
  TempDir dir;
  return vqrdump(dir, {"--help"}).out;
}

TEST(Help, GoesToStandardOutput) {
  TempDir dir;
  for (const char* option : {"--help", "-h"}) {
    auto result = vqrdump(dir, {"rec", option});
    EXPECT_EQ(result.exitCode, 0) << option;
    EXPECT_EQ(result.err, "") << option;
    EXPECT_EQ(result.out.rfind("Usage: vqrdump FILE\n", 0), 0u) << option;
  }
}

TEST(Usage, NoArgumentsPrintsTheUsageAlone) {
  TempDir dir;
  auto result = vqrdump(dir, {});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, helpText());
}

struct UsageCase {
  std::vector<std::string> args;
  const char* problem;
};

class UsageFault : public ::testing::TestWithParam<UsageCase> {};

// The fault in one line, then the usage; nothing on standard output, exit 2.
TEST_P(UsageFault, NamesTheFaultThenTheUsage) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  auto result = vqrdump(dir, GetParam().args);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "vqrdump: " + std::string(GetParam().problem) + "\n" + helpText());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UsageFault,
    ::testing::Values(UsageCase{{"rec", "--bogus"}, "Unknown option : --bogus"},
                      UsageCase{{"rec", "-x"}, "Unknown option : -x"},
                      UsageCase{{"--csv"}, "Missing FILE"},
                      UsageCase{{"rec", "other"}, "Too many arguments : other"},
                      UsageCase{{"rec", "--csv", "--from"}, "Missing number after --from"},
                      UsageCase{{"rec", "--csv", "--count"}, "Missing number after --count"},
                      UsageCase{{"rec", "--csv", "--from", "abc"}, "Bad number for --from : abc"},
                      UsageCase{{"rec", "--csv", "--from", ""}, "Bad number for --from : "},
                      UsageCase{{"rec", "--csv", "--from", "1x"}, "Bad number for --from : 1x"},
                      UsageCase{{"rec", "--csv", "--from", " 1"}, "Bad number for --from :  1"},
                      UsageCase{{"rec", "--csv", "--from", "+1"}, "Bad number for --from : +1"},
                      UsageCase{{"rec", "--csv", "--from", "1.5"}, "Bad number for --from : 1.5"},
                      UsageCase{{"rec", "--csv", "--count", "-1"}, "Bad number for --count : -1"},
                      UsageCase{{"rec", "--csv", "--count", "2147483648"},
                                "Bad number for --count : 2147483648"},
                      UsageCase{{"rec", "--from", "1"}, "--from and --count need --csv"}));

struct UnreadableCase {
  const char* name;
  std::string header;  // "" writes no header file
  const char* shown;   // the name as the message shows it
};

class Unreadable : public ::testing::TestWithParam<UnreadableCase> {};

// One line on standard error, exit 1; the message shows the name without ".vqr".
TEST_P(Unreadable, OneLineAndExitOne) {
  TempDir dir;
  if (!GetParam().header.empty()) writeFile(dir / "bad.vqr", GetParam().header);
  for (bool csv : {false, true}) {
    std::vector<std::string> args{GetParam().name};
    if (csv) args.push_back("--csv");
    auto result = vqrdump(dir, args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Can't read file : " + std::string(GetParam().shown) + "\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, Unreadable,
    ::testing::Values(UnreadableCase{"missing.vqr", "", "missing"},
                      UnreadableCase{"sub/missing", "", "sub/missing"},
                      UnreadableCase{"bad", "#vqrBZ20[]\n", "bad"},
                      UnreadableCase{"bad.vqr", "#other00\n[]\n", "bad"},
                      UnreadableCase{"bad", "#vqrTXT0\n[info]\n file{other}\n[]\n", "bad"}));

// "--" ends the options, so a file whose name begins with "-" can be dumped.
TEST(Options, DoubleDashEndsTheOptions) {
  TempDir dir;
  dump_test::writeRecording(dir, "-rec");
  auto result = vqrdump(dir, {"--csv", "--", "-rec"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out.substr(0, 11), "time,X,T,3\n");
}

}  // namespace
