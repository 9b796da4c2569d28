// vqrcp killed (SIGKILL) at random moments of a copy over an existing output: every
// trial ends with the old output exactly as it was, the new one whole, or, killed inside
// the commit's renames, no header at all; the input is never touched, and the next run
// removes what the killed one left.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/program_runs.h"
#include "support/recordings.h"
#include "support/test_support.h"

namespace {

using testing_support::fileExists;
using testing_support::TempDir;
using Clock = std::chrono::steady_clock;

constexpr int trials = 8;
constexpr int samples = 2000000;  // per channel: 8 MB of f4, 4 MB of u2

// The files of dir whose names start with prefix, each with its size and a hash of its
// bytes (short enough to show when a comparison fails).
std::map<std::string, std::string> filesOf(const TempDir& dir, const std::string& prefix) {
  std::map<std::string, std::string> files;
  for (const auto& file : recordings::snapshot(dir))
    if (file.first.compare(0, prefix.size(), prefix) == 0)
      files[file.first] = std::to_string(file.second.size()) + " bytes, hash " +
                          std::to_string(std::hash<std::string>()(file.second));
  return files;
}

// The fields of the output at dir/out that a copy of rec makes, from those of dir/new.
std::vector<std::string> asOut(std::vector<std::string> fields) {
  for (const char* n : {"1", "2"})
    fields =
        recordings::with(fields, std::string("channel ") + n + " file", std::string("out.") + n);
  return fields;
}

TEST(KillCopy, LeavesTheOldOutputTheNewOneOrNoHeader) {
  TempDir dir;
  recordings::Recording input;
  std::vector<double> ramp(samples);
  for (int i = 0; i < samples; ++i) ramp[static_cast<std::size_t>(i)] = i % 1000;
  input.channels = {recordings::channel(1, vqr_code::f4, 0, ramp, "A"),
                    recordings::channel(2, vqr_code::u2, 10, ramp, "B")};
  ASSERT_TRUE(recordings::write(dir / "rec", input));
  const auto inputFiles = filesOf(dir, "rec");
  recordings::Recording old;
  old.channels = {recordings::channel(1, vqr_code::f4, 0, {1, 2, 3}, "old"),
                  recordings::channel(3, vqr_code::f4, 0, {4}, "old")};

  // One run unkilled, for the new output and the time a run takes.
  ASSERT_TRUE(recordings::write(dir / "new", old));
  const auto started = Clock::now();
  ASSERT_EQ(program_runs::waitFor(program_runs::start(VQRCP_PATH, {"rec", "new"}, dir.path())), 0);
  const auto runTime = Clock::now() - started;
  const auto newFields = asOut(recordings::fields(dir / "new"));
  const auto newValues = recordings::values(dir / "new");

  std::mt19937 random(20261230);
  int olds = 0, news = 0, headerless = 0;
  for (int trial = 0; trial < trials; ++trial) {
    ASSERT_TRUE(recordings::write(dir / "out", old));
    const auto oldFiles = filesOf(dir, "out");
    const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(
        runTime * std::uniform_real_distribution<double>(0, 1.2)(random));
    const pid_t pid = program_runs::start(VQRCP_PATH, {"rec", "out"}, dir.path());
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    program_runs::waitFor(pid);

    EXPECT_EQ(filesOf(dir, "rec"), inputFiles) << "trial " << trial;
    const bool noHeader = !fileExists(dir / "out.vqr");
    if (noHeader) {
      ++headerless;
    } else if (recordings::fields(dir / "out") == newFields) {
      ++news;
      EXPECT_TRUE(recordings::values(dir / "out") == newValues) << "trial " << trial;
    } else {
      ++olds;
      auto now = filesOf(dir, "out");
      for (auto it = now.begin(); it != now.end();)
        it = oldFiles.count(it->first) != 0 ? std::next(it) : now.erase(it);  // temporaries
      EXPECT_EQ(now, oldFiles) << "trial " << trial;
    }
    // The next run puts the new output in place and leaves nothing of the killed one.
    ASSERT_EQ(program_runs::waitFor(program_runs::start(VQRCP_PATH, {"rec", "out"}, dir.path())),
              0);
    std::vector<std::string> names;
    for (const auto& file : filesOf(dir, "out")) names.push_back(file.first);
    // Without a header to read, the next run cannot know the old output's sample files:
    // one it lacks (out.3) stays, named by no header.
    std::vector<std::string> expected = {"out.1", "out.2", "out.vqr"};
    if (noHeader) expected.insert(expected.begin() + 2, "out.3");
    EXPECT_EQ(names, expected) << "trial " << trial;
    EXPECT_EQ(recordings::fields(dir / "out"), newFields);
    ::unlink((dir / "out.3").c_str());
  }
  std::printf("%d trials: %d old, %d new, %d without a header\n", trials, olds, news, headerless);
}

}  // namespace
