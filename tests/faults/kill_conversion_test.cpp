// vqr2sec killed with SIGKILL at random moments of a long conversion (two channels of
// three million one-second samples each). After every kill the output header is either
// absent or complete, and a complete one reads back to exactly the right samples; the
// input is never touched.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "fault_support.h"

namespace {

using testing_support::TempDir;
using Clock = std::chrono::steady_clock;

constexpr int inputLength = 1500000;  // at 2 s: 2999999 output samples per channel
constexpr int outputLength = 2 * (inputLength - 1) + 1;
constexpr int wantedTrials = 50;
// Under the sanitizers a run is many times slower; the trials then stop at this budget.
constexpr auto budget = std::chrono::seconds(45);
constexpr int minimumTrials = 10;

double inputValue(int channel, int i) {
  if (i % 997 == 0) return UNDEF::Undef;  // some undefined samples, carried through
  return channel == 0 ? (i % 20000) * 0.5 : i % 30000 - 15000;
}

class KillConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<faults::InputChannel> channels{{3, {}}, {0, {}}};
    for (int c = 0; c < 2; ++c) {
      channels[c].values.resize(inputLength);
      for (int i = 0; i < inputLength; ++i) channels[c].values[i] = inputValue(c, i);
    }
    ASSERT_TRUE(faults::makeInput(in, 2000000, channels));
    inputChecksum = faults::checksum(inputFiles);
  }

  // Empty when the output header at base is complete and holds exactly the conversion.
  std::string checkOutput(const std::string& base) {
    ivqr out(base);
    if (out.Status() != vqr_status::ok) return "header status " + std::to_string(out.Status());
    if (out.Channels() != 2 || out.Length() != outputLength ||
        static_cast<long long>(out.Sampling()) != DT::usPerSecond)
      return "header describes " + std::to_string(out.Channels()) + " channels of " +
             std::to_string(out.Length()) + " samples";
    constexpr int block = 1 << 18;
    std::vector<double> got(block);
    const double undefined = UNDEF::Undef;
    for (int c = 0; c < 2; ++c) {
      for (int first = 0; first < outputLength; first += block) {
        const int n = std::min(block, outputLength - first);
        if (out.read<double>(c + 1, n, got.data(), first) != 0)
          return "channel " + std::to_string(c + 1) + " cannot be read";
        for (int k = 0; k < n; ++k) {
          const int p = first + k;
          const double want = p % 2 == 0 ? inputValue(c, p / 2) : undefined;
          if (got[k] != want)
            return "channel " + std::to_string(c + 1) + " sample " + std::to_string(p) + " is " +
                   std::to_string(got[k]) + ", expected " + std::to_string(want);
        }
      }
    }
    return "";
  }

  TempDir dir;
  const std::string in = dir / "in";
  const std::vector<std::string> inputFiles{in + ".vqr", in + ".1", in + ".2"};
  std::uint64_t inputChecksum = 0;
};

TEST_F(KillConversion, HeaderAbsentOrCompleteAndInputUntouched) {
  // One whole run gives the time over which the kills are spread.
  const std::string whole = dir / "whole";
  const auto started = Clock::now();
  ASSERT_EQ(faults::waitFor(faults::startTool({in, whole})), 0);
  const auto runTime = Clock::now() - started;
  ASSERT_EQ(checkOutput(whole), "");

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const auto runUs = std::chrono::duration_cast<std::chrono::microseconds>(runTime).count();
  std::uniform_int_distribution<long long> moment(0, runUs + runUs / 5);

  int trials = 0, absent = 0, complete = 0;
  const auto deadline = Clock::now() + budget;
  while (trials < wantedTrials && (trials < minimumTrials || Clock::now() < deadline)) {
    const std::string trialDir = dir / ("trial" + std::to_string(trials));
    std::filesystem::create_directory(trialDir);
    const std::string out = trialDir + "/out";
    const pid_t pid = faults::startTool({in, out});
    ASSERT_GT(pid, 0);
    ::usleep(static_cast<useconds_t>(moment(random)));
    ::kill(pid, SIGKILL);
    const int status = faults::waitFor(pid);
    ASSERT_TRUE(status == 0 || status == 128 + SIGKILL) << "exit status " << status;

    if (testing_support::fileExists(out + ".vqr")) {
      ++complete;
      ASSERT_EQ(checkOutput(out), "") << "trial " << trials << ", killed: " << (status != 0);
    } else {
      ++absent;
    }
    ASSERT_EQ(faults::checksum(inputFiles), inputChecksum) << "trial " << trials;
    std::filesystem::remove_all(trialDir);
    ++trials;
  }
  std::printf("%d kill trials (run %lld ms): %d without a header, %d complete, none lost\n", trials,
              static_cast<long long>(runUs / 1000), absent, complete);
  RecordProperty("kill_trials", trials);
  EXPECT_GE(trials, minimumTrials);
}

}  // namespace
