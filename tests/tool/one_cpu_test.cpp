// Under a one-CPU affinity mask (taskset -c 0) no program starts a second working
// thread, whatever the channels; with more CPUs, the programs that work on several
// channels at once do start some (which shows that the count sees them). The threads are
// counted by a library preloaded into each program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "jobs/cpu_count.h"
#include "support/case_names.h"
#include "support/recordings.h"
#include "support/sanitized.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::TempDir;

// Sixteen channels of 200 samples every 10 ms, enough for every program to want threads.
void writeSixteen(const std::string& base, const std::string& start) {
  recordings::Recording recording;
  recording.start = start;
  recording.samplingUs = 10000;
  for (int n = 1; n <= 16; ++n) {
    std::vector<double> values(200);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i % 17) + n;
    recording.channels.push_back(
        recordings::channel(n, vqr_code::f4, 0, values, "c" + std::to_string(n)));
  }
  ASSERT_TRUE(recordings::write(base, recording));
}

struct ProgramCase {
  const char* label;
  const char* program;
  std::vector<std::string> args;  // in a directory holding the recordings a and b
  bool threadsWithMoreCpus;       // whether it starts threads where it may
};

// The threads that program starts with args in dir, or -1 when it fails.
int threadsStarted(const TempDir& dir, const ProgramCase& c) {
  const std::string log = dir / "threads.log";
  std::vector<std::string> command = {"/usr/bin/env", "LD_PRELOAD=" THREAD_COUNTER_PATH,
                                      "VQR_THREAD_COUNT_FILE=" + log, c.program};
  command.insert(command.end(), c.args.begin(), c.args.end());
  const auto result = testing_support::runCommand(command, dir.path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::istringstream lines(testing_support::readFile(log));
  int count = -1;
  lines >> count;
  ::unlink(log.c_str());
  return result.exitCode == 0 ? count : -1;
}

class OneCpu : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(OneCpu, StartsNoSecondWorkingThread) {
#ifdef VQR_TEST_SANITIZED
  GTEST_SKIP() << "a sanitizer's runtime refuses a library preloaded before it";
#endif
  if (testing_support::emulated()) GTEST_SKIP() << "an emulated program loads no host library";
  TempDir dir;
  writeSixteen(dir / "a", "1 jan 2000 0:0:0");
  writeSixteen(dir / "b", "1 jan 2000 0:0:2");
  {
    const testing_support::FirstCpuOnly one;
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(threadsStarted(dir, GetParam()), 0);
  }
  if (GetParam().threadsWithMoreCpus && usableCpus() > 1) {
    EXPECT_GT(threadsStarted(dir, GetParam()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, OneCpu,
    ::testing::Values(ProgramCase{"vqr2sec", VQR2SEC_PATH, {"a", "out"}, true},
                      ProgramCase{"vqrdump --stats", VQRDUMP_PATH, {"a", "--stats"}, true},
                      ProgramCase{"vqrdump --csv", VQRDUMP_PATH, {"a", "--csv"}, false},
                      ProgramCase{"vqrcp", VQRCP_PATH, {"a", "copy"}, true},
                      ProgramCase{"vqrcat", VQRCAT_PATH, {"a", "b", "joined"}, false},
                      ProgramCase{"vqredit", VQREDIT_PATH, {"a", "--site", "North"}, false}));

}  // namespace
