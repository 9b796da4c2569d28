// The kill trials of kill_trials.h.
#include "support/kill_trials.h"

namespace kill_trials {

std::map<std::string, std::string> filesOf(const testing_support::TempDir& dir,
                                           const std::string& prefix) {
  std::map<std::string, std::string> files;
  for (const auto& file : recordings::snapshot(dir))
    if (file.first.compare(0, prefix.size(), prefix) == 0)
      files[file.first] = std::to_string(file.second.size()) + " bytes, hash " +
                          std::to_string(std::hash<std::string>()(file.second));
  return files;
}

void run(const std::string& program, const testing_support::TempDir& dir,
         const std::vector<std::string>& inputs, int channels, int trials) {
  using Clock = std::chrono::steady_clock;
  // Taken before the first run, so each trial's comparison also catches a change made by the
  // unkilled runs.
  const auto inputFiles = filesOf(dir, "in");
  recordings::Recording old;
  // Channel 3 is one the new output never has (channels is at most 2), so an out.3 found after a
  // later run can only come from this old output.
  old.channels = {recordings::channel(1, vqr_code::f4, 0, {1, 2, 3}, "old"),
                  recordings::channel(3, vqr_code::f4, 0, {4}, "old")};
  const auto argsFor = [&](const std::string& output) {
    std::vector<std::string> args = inputs;
    args.push_back(output);
    return args;
  };

  // One run unkilled, for the new output and the time a run takes.
  const auto started = Clock::now();
  ASSERT_EQ(program_runs::waitFor(program_runs::start(program, argsFor("new"), dir.path())), 0);
  const auto runTime = Clock::now() - started;
  // The header of "new" names its sample files after "new". Putting out.1, out.2 in their place
  // gives the fields a finished run to "out" must have, so one comparison recognises the new
  // header.
  auto newFields = recordings::fields(dir / "new");
  std::vector<std::string> newNames;
  for (int n = 1; n <= channels; ++n) {
    newFields = recordings::with(newFields, "channel " + std::to_string(n) + " file",
                                 "out." + std::to_string(n));
    newNames.push_back("out." + std::to_string(n));
  }
  // Last because filesOf returns a sorted map and digits sort before letters: out.1, out.2,
  // out.vqr.
  newNames.push_back("out.vqr");
  const auto newValues = recordings::values(dir / "new");

  // A fixed seed repeats the same fractions in each execution; the delays still vary with the
  // measured run time.
  std::mt19937 random(20261230);
  int olds = 0, news = 0, headerless = 0;
  for (int trial = 0; trial < trials; ++trial) {
    ASSERT_TRUE(recordings::write(dir / "out", old));
    // Taken after the old output is written, so whatever the previous trial left under the prefix
    // counts as part of the state to preserve.
    const auto oldFiles = filesOf(dir, "out");
    // Up to 1.2 times the measured run: for a 100 ms run the kill falls between 0 and 120 ms, so
    // some trials may finish first. The child is not yet reaped then, so its pid cannot have
    // passed to another process.
    const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(
        runTime * std::uniform_real_distribution<double>(0, 1.2)(random));
    const pid_t pid = program_runs::start(program, argsFor("out"), dir.path());
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    // The status is ignored because both 0 (finished in time) and 137 (killed) are acceptable.
    program_runs::waitFor(pid);

    EXPECT_EQ(filesOf(dir, "in"), inputFiles) << "trial " << trial;
    const bool noHeader = !testing_support::fileExists(dir / "out.vqr");
    if (noHeader) {
      ++headerless;
    } else if (recordings::fields(dir / "out") == newFields) {
      ++news;
      EXPECT_TRUE(recordings::values(dir / "out") == newValues) << "trial " << trial;
    } else {
      ++olds;
      // Only names absent from oldFiles are dropped before comparing, so an old file that is
      // missing or changed still fails the trial.
      auto now = filesOf(dir, "out");
      for (auto it = now.begin(); it != now.end();)
        it = oldFiles.count(it->first) != 0 ? std::next(it) : now.erase(it);  // temporaries
      EXPECT_EQ(now, oldFiles) << "trial " << trial;
    }
    // This run meets exactly what the kill left behind, with no cleaning in between.
    ASSERT_EQ(program_runs::waitFor(program_runs::start(program, argsFor("out"), dir.path())), 0);
    std::vector<std::string> names;
    for (const auto& file : filesOf(dir, "out")) names.push_back(file.first);
    // Without a header to read, the next run cannot know the old output's sample files:
    // one that the new output lacks (out.3) stays, named by no header, unless the killed
    // commit had parked it already under a temporary name, which the next run removes.
    std::vector<std::string> expected = newNames;
    // With two channels newNames has 3 entries, so 4 names allow one extra, placed before out.vqr
    // to keep the sorted order. The count only permits it: an extra file of another name still
    // fails the comparison.
    if (noHeader && names.size() == newNames.size() + 1)
      expected.insert(expected.end() - 1, "out.3");
    EXPECT_EQ(names, expected) << "trial " << trial;
    EXPECT_EQ(recordings::fields(dir / "out"), newFields);
    ::unlink((dir / "out.3").c_str());
  }
  std::printf("%d trials: %d old, %d new, %d without a header\n", trials, olds, news, headerless);
}

}  // namespace kill_trials
