// vqr2sec killed with SIGKILL at random moments of a long conversion (two channels of
// three million one-second samples each) over an existing output of four channels. Every
// trial ends in one of three states: the new output whole (without the old sample files
// it lacks), the old output exactly as it was, or, for a run killed inside the commit's
// renames, no header at all; never a header over samples that it does not describe. The
// input is never touched, and the next run on the output removes what the killed run
// left. VQR_KILL_TRIALS sets the number of trials: few by default, many in the test
// labelled "kill" (tests/CMakeLists.txt).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
constexpr int defaultTrials = 6;

int wantedTrials() {
  const char* text = std::getenv("VQR_KILL_TRIALS");
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n > 0 ? n : defaultTrials;
}

double inputValue(int channel, int i) {
  if (i % 997 == 0) return UNDEF::Undef;  // some undefined samples, carried through
  return channel == 0 ? (i % 20000) * 0.5 : i % 30000 - 15000;
}

class KillConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<faults::InputChannel> channels{{vqr_code::f4, {}}, {vqr_code::u2, {}}};
    for (int c = 0; c < 2; ++c) {
      std::vector<double>& values = channels[static_cast<std::size_t>(c)].values;
      for (int i = 0; i < inputLength; ++i) values.push_back(inputValue(c, i));
    }
    ASSERT_TRUE(faults::makeInput(in, 2000000, channels));
    ASSERT_TRUE(faults::makeInput(next, 10000000, {{vqr_code::f4, {1, 2, 3}}}));
    inputChecksum = faults::checksum(inputFiles);
  }

  // The output of an earlier run at base: four channels of five samples.
  static std::vector<std::string> writeOldOutput(const std::string& base) {
    std::vector<faults::InputChannel> channels(4,
                                               faults::InputChannel{vqr_code::f4, {1, 2, 3, 4, 5}});
    EXPECT_TRUE(faults::makeInput(base, 1000000, channels));
    std::vector<std::string> files{base + ".vqr"};
    for (int c = 1; c <= 4; ++c) files.push_back(base + "." + std::to_string(c));
    return files;
  }

  // Empty when the output at base is complete and holds exactly the conversion.
  static std::string checkNewOutput(const std::string& base) {
    for (const char* gone : {".3", ".4"})
      if (testing_support::fileExists(base + gone)) return std::string("old sample file ") + gone;
    ivqr out(base);
    if (out.Status() != 0) return "header status " + std::to_string(out.Status());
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
          const double sample = got[static_cast<std::size_t>(k)];
          if (sample != want)
            return "channel " + std::to_string(c + 1) + " sample " + std::to_string(p) + " is " +
                   std::to_string(sample) + ", expected " + std::to_string(want);
        }
      }
    }
    return "";
  }

  TempDir dir;
  const std::string in = dir / "in";
  const std::string next = dir / "next";
  const std::vector<std::string> inputFiles{in + ".vqr", in + ".1", in + ".2"};
  std::uint64_t inputChecksum = 0;
};

TEST_F(KillConversion, NewOutputOrOldOutputOrNoHeader) {
  // One whole run over an old output gives the time over which the kills are spread.
  const std::string wholeDir = dir / "whole";
  std::filesystem::create_directory(wholeDir);
  writeOldOutput(wholeDir + "/out");
  const auto started = Clock::now();
  ASSERT_EQ(faults::waitFor(faults::startTool({in, wholeDir + "/out"})), 0);
  const auto runTime = Clock::now() - started;
  ASSERT_EQ(checkNewOutput(wholeDir + "/out"), "");
  ASSERT_EQ(testing_support::temporariesIn(wholeDir), std::vector<std::string>{});

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const auto runUs = std::chrono::duration_cast<std::chrono::microseconds>(runTime).count();
  std::uniform_int_distribution<long long> moment(0, runUs + runUs / 5);

  // Under the sanitizers a run is many times slower; the default trials then stop at a
  // time budget.
  const int wanted = wantedTrials();
  const auto budget = std::getenv("VQR_KILL_TRIALS") != nullptr ? std::chrono::seconds(3600)
                                                                : std::chrono::seconds(45);
  const int minimum = std::min(wanted, 3);
  int trials = 0, fresh = 0, old = 0, headerless = 0;
  const auto deadline = Clock::now() + budget;
  while (trials < wanted && (trials < minimum || Clock::now() < deadline)) {
    SCOPED_TRACE("trial " + std::to_string(trials));
    const std::string trialDir = dir / ("trial" + std::to_string(trials));
    std::filesystem::create_directory(trialDir);
    const std::string out = trialDir + "/out";
    const std::vector<std::string> oldFiles = writeOldOutput(out);
    const std::uint64_t oldChecksum = faults::checksum(oldFiles);

    const pid_t pid = faults::startTool({in, out});
    ASSERT_GT(pid, 0);
    ::usleep(static_cast<useconds_t>(moment(random)));
    ::kill(pid, SIGKILL);
    const int status = faults::waitFor(pid);
    ASSERT_TRUE(status == 0 || status == 128 + SIGKILL) << "exit status " << status;

    if (!testing_support::fileExists(out + ".vqr")) {
      ASSERT_EQ(status, 128 + SIGKILL) << "a run that ended by itself left no header";
      ++headerless;
    } else if (faults::checksum(oldFiles) == oldChecksum) {
      ++old;
    } else {
      ASSERT_EQ(checkNewOutput(out), "") << "killed: " << (status != 0);
      ++fresh;
    }
    ASSERT_EQ(faults::checksum(inputFiles), inputChecksum);

    // The next run on the output removes the killed run's temporaries and lock file.
    ASSERT_EQ(faults::waitFor(faults::startTool({next, out})), 0);
    EXPECT_EQ(testing_support::temporariesIn(trialDir), std::vector<std::string>{});
    std::filesystem::remove_all(trialDir);
    ++trials;
  }
  std::printf("%d kill trials (run %lld ms): %d new outputs, %d old outputs, %d without a header\n",
              trials, static_cast<long long>(runUs / 1000), fresh, old, headerless);
  RecordProperty("kill_trials", trials);
  EXPECT_GE(trials, minimum);
}

}  // namespace
