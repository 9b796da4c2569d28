// vqr2sec asked to stop (SIGINT, SIGTERM, SIGHUP) in the middle of a conversion over an
// existing output: it removes what it staged, leaves the old output exactly as it was and
// ends by the signal. And two runs on one output: while the first is stopped (SIGSTOP) in
// the middle, a second is refused, a run on another output in the same directory is not,
// and the first, continued, leaves its output whole. The runs are followed through their
// progress lines on a pipe; the timeouts are generous, for a loaded machine.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "fault_support.h"
#include "support/case_names.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::TempDir;

constexpr int inputLength = 1500000;  // at 2 s: 2999999 output samples per channel
constexpr int outputLength = 2 * (inputLength - 1) + 1;
constexpr int conversionTimeout = 120;  // seconds

class StoppedConversion : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    inputDir = new TempDir;
    std::vector<faults::InputChannel> channels{{vqr_code::f4, {}}, {vqr_code::u2, {}}};
    for (int c = 0; c < 2; ++c) {
      std::vector<double>& values = channels[static_cast<std::size_t>(c)].values;
      for (int i = 0; i < inputLength; ++i) values.push_back((i + c) % 1000);
    }
    ASSERT_TRUE(faults::makeInput(*inputDir / "in", 2000000, channels));
  }
  static void TearDownTestSuite() {
    delete inputDir;
    inputDir = nullptr;
  }

  void SetUp() override {
    std::vector<faults::InputChannel> channels(3,
                                               faults::InputChannel{vqr_code::f4, {1, 2, 3, 4, 5}});
    ASSERT_TRUE(faults::makeInput(out, 1000000, channels));
    oldChecksum = faults::checksum(oldFiles);
  }

  // Starts the conversion of the big input into base and waits until its standard output
  // has shown line; the run is then stopped with SIGSTOP, so that it cannot get further
  // (the rest of the run takes many times as long as it takes to stop it).
  pid_t startAndStopAt(const std::string& base, const std::string& line) {
    int pipe = -1;
    const pid_t pid = faults::startTool({*inputDir / "in", base}, "", 0, &pipe);
    EXPECT_GT(pid, 0);
    std::string seen;
    const bool shown = faults::awaitText(pipe, line, conversionTimeout, seen);
    ::kill(pid, SIGSTOP);
    EXPECT_TRUE(shown) << seen;
    // Later lines go to the pipe's buffer, which holds them all.
    stdoutPipes.push_back(pipe);
    shownBeforeStop = seen;
    return pid;
  }

  // All that the run started last printed on its standard output, once it has ended.
  std::string printed() const {
    return shownBeforeStop + testing_support::readAll(stdoutPipes.back());
  }

  void TearDown() override {
    for (int fd : stdoutPipes) ::close(fd);
  }

  static TempDir* inputDir;
  TempDir dir;
  const std::string out = dir / "out";
  const std::vector<std::string> oldFiles{out + ".vqr", out + ".1", out + ".2", out + ".3"};
  std::uint64_t oldChecksum = 0;
  std::vector<int> stdoutPipes;
  std::string shownBeforeStop;
};

TempDir* StoppedConversion::inputDir = nullptr;

struct StopCase {
  const char* label;
  int signal;
  const char* line;  // the progress line after which the signal comes
};

class StopSignal : public StoppedConversion, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopSignal, OldOutputKeptNothingLeftAndTheSignalsStatus) {
  const StopCase& c = GetParam();
  const pid_t pid = startAndStopAt(out, c.line);
  ::kill(pid, c.signal);  // delivered when the run goes on
  ::kill(pid, SIGCONT);
  EXPECT_EQ(faults::waitWithin(pid, conversionTimeout), 128 + c.signal);
  EXPECT_EQ(faults::checksum(oldFiles), oldChecksum);
  EXPECT_EQ(testing_support::temporariesIn(dir.path()), std::vector<std::string>{});
  // What the run printed before the stop reaches its standard output, whole lines: once
  // the writing has begun, every line of the summary.
  const std::string text = printed();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n') << text;
  if (std::string(c.line) == "Sampling: 1s\n") {
    const std::string last = "--- End time: 04.02.2000 17:19:58.000\n";
    EXPECT_TRUE(text.size() >= last.size() &&
                text.compare(text.size() - last.size(), last.size(), last) == 0)
        << text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, StopSignal,
    ::testing::Values(StopCase{"TermWhileReading", SIGTERM, "Reading channel -> 1\n"},
                      StopCase{"TermWhileWriting", SIGTERM, "Sampling: 1s\n"},
                      StopCase{"IntWhileReading", SIGINT, "Reading channel -> 1\n"},
                      StopCase{"IntWhileWriting", SIGINT, "Sampling: 1s\n"},
                      StopCase{"HupWhileWriting", SIGHUP, "Sampling: 1s\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(StoppedConversion, SecondRunOnTheSameOutputRefused) {
  const pid_t first = startAndStopAt(out, "Reading channel -> 1\n");

  const auto second = testing_support::run(VQR2SEC_PATH, {*inputDir / "in", out});
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_EQ(second.err, "Error creating output vqr : " + out + "\n");
  EXPECT_EQ(second.out.find("Reading channel"), std::string::npos) << second.out;
  EXPECT_EQ(faults::checksum(oldFiles), oldChecksum);

  // Another output in the same directory has a lock of its own.
  const auto other = testing_support::run(VQR2SEC_PATH, {*inputDir / "in", dir / "other"});
  EXPECT_EQ(other.exitCode, 0) << other.err;

  ::kill(first, SIGCONT);
  EXPECT_EQ(faults::waitWithin(first, conversionTimeout), 0);
  ivqr result(out);
  EXPECT_EQ(result.Status(), 0);
  EXPECT_EQ(result.Channels(), 2);
  EXPECT_EQ(result.Length(), outputLength);
  EXPECT_FALSE(testing_support::fileExists(out + ".3"));
  std::vector<double> last(2);
  EXPECT_EQ(result.read<double>(2, 1, last.data(), outputLength - 1), 0);
  EXPECT_EQ(last[0], (inputLength - 1 + 1) % 1000);
  EXPECT_EQ(testing_support::temporariesIn(dir.path()), std::vector<std::string>{});
}

}  // namespace
