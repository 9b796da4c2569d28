// vqrcp --move killed (SIGKILL) at random moments: every trial leaves the old recording
// whole, or the new one whole beside what remains of the old names, and never neither.
// Without a new header, a second run completes the move and leaves only the new names.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/kill_trials.h"
#include "support/program_runs.h"
#include "support/recordings.h"
#include "support/test_support.h"

namespace {

constexpr int samples = 200000;
constexpr int trials = 30;

TEST(KillMove, LeavesTheOldRecordingOrTheNewOneWhole) {
  using Clock = std::chrono::steady_clock;
  // The old recording's files, its values and the expected header are read before any move runs,
  // since a finished move deletes them.
  testing_support::TempDir dir;
  recordings::Recording input;
  std::vector<double> ramp(samples);
  for (int i = 0; i < samples; ++i) ramp[static_cast<std::size_t>(i)] = i % 1000;
  input.channels = {recordings::channel(1, vqr_code::f4, 0, ramp, "A"),
                    recordings::channel(2, vqr_code::u2, 10, ramp, "B")};
  // Leftovers must go before each trial: an out.vqr from the trial before would count as a new
  // recording even if this run wrote none.
  const auto clear = [&] {
    for (const auto& file : recordings::snapshot(dir)) ::unlink((dir / file.first).c_str());
  };
  const std::vector<std::string> args = {"--move", "in", "out"};

  ASSERT_TRUE(recordings::write(dir / "in", input));
  const auto inFiles = kill_trials::filesOf(dir, "in");
  const auto values = recordings::values(dir / "in");
  auto newFields = recordings::fields(dir / "in");
  for (const char* n : {"1", "2"})
    newFields =
        recordings::with(newFields, std::string("channel ") + n + " file", std::string("out.") + n);
  // An undisturbed run sets the time scale for the kills and shows that newFields is what a
  // completed move gives.
  const auto started = Clock::now();
  ASSERT_EQ(program_runs::waitFor(program_runs::start(VQRCP_PATH, args, dir.path())), 0);
  const auto runTime = Clock::now() - started;
  ASSERT_EQ(recordings::fields(dir / "out"), newFields);

  // The seed fixes the sequence of fractions, but the delays still follow the measured run time.
  std::mt19937 random(20261230);
  int olds = 0, news = 0;
  for (int trial = 0; trial < trials; ++trial) {
    clear();
    ASSERT_TRUE(recordings::write(dir / "in", input));
    // With a run of 50 ms the delay falls between 0 and 60 ms, so the signal can also come after
    // the program has ended.
    const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(
        runTime * std::uniform_real_distribution<double>(0, 1.2)(random));
    const pid_t pid = program_runs::start(VQRCP_PATH, args, dir.path());
    // A pid of 0 or -1 would make kill() signal a whole group of processes, so the test stops here
    // first.
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    // Reaping the child ensures that it changes no more names while the directory is checked. Its
    // status is ignored, since a kill and a normal end are both valid.
    program_runs::waitFor(pid);

    // The new header decides the outcome. Once it exists, old files may be partly gone, so no
    // second run is tried.
    if (testing_support::fileExists(dir / "out.vqr")) {
      ++news;
      EXPECT_EQ(recordings::fields(dir / "out"), newFields) << "trial " << trial;
      EXPECT_TRUE(recordings::values(dir / "out") == values) << "trial " << trial;
      continue;
    }
    ++olds;
    EXPECT_EQ(kill_trials::filesOf(dir, "in"), inFiles) << "trial " << trial;
    ASSERT_EQ(program_runs::waitFor(program_runs::start(VQRCP_PATH, args, dir.path())), 0);
    EXPECT_EQ(testing_support::namesIn(dir.path()),
              (std::vector<std::string>{"out.1", "out.2", "out.vqr"}))
        << "trial " << trial;
    EXPECT_TRUE(recordings::values(dir / "out") == values) << "trial " << trial;
  }
  // The split depends on timing, so it is printed and not checked.
  std::printf("%d trials: %d old, %d new\n", trials, olds, news);
}

}  // namespace
