// A data file opened for update, appended to and closed in a loop by a child process that
// is killed with SIGKILL at random moments, so that many kills land while its header is
// being rewritten. After every kill the header is whole and is either the one before or a
// later one: it reads back with status 0, its channel's length is one the loop wrote, never
// less than before, and all its samples read back.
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

constexpr int firstLength = 16;
constexpr int appended = 16;  // samples per update
constexpr int trials = 200;

// Sample m of the channel; exact in a float for every m the test reaches.
double valueAt(int m) { return m; }

[[noreturn]] void updateForever(const std::string& base) {
  std::vector<double> values(appended);
  for (;;) {
    vqr file;
    if (!file.open(base)) ::_exit(3);
    const int length = file.Chan(0)->Samples();
    for (int k = 0; k < appended; ++k) values[static_cast<std::size_t>(k)] = valueAt(length + k);
    if (file.write(1, appended, values.data()) != 0) ::_exit(4);
    if (!file.close(vqr_header::text)) ::_exit(5);
  }
}

// Empty when base's header is whole and consistent; length receives the channel's length.
std::string check(const std::string& base, int& length) {
  const std::string text = testing_support::readFile(base + ".vqr");
  if (text.compare(0, 8, "#vqrTXT0") != 0 || text.size() < 3 ||
      text.compare(text.size() - 3, 3, "[]\n") != 0)
    return "the header is not whole: " + std::to_string(text.size()) + " bytes";
  ivqr file(base);
  if (file.Status() != vqr_status::ok || file.Channels() != 1)
    return "status " + std::to_string(file.Status()) + ", " + std::to_string(file.Channels()) +
           " channels";
  length = file.Chan(0)->Samples();
  if (length < firstLength || (length - firstLength) % appended != 0)
    return "a length no update wrote: " + std::to_string(length);
  std::vector<double> got(static_cast<std::size_t>(length));
  if (file.read<double>(1, length, got.data(), 0) != 0)
    return "the samples cannot be read: status " + std::to_string(file.Status());
  for (int m = 0; m < length; ++m)
    if (const double sample = got[static_cast<std::size_t>(m)]; sample != valueAt(m))
      return "sample " + std::to_string(m) + " is " + std::to_string(sample);
  return "";
}

TEST(KillUpdate, HeaderAlwaysOldOrNewAndWhole) {
  TempDir dir;
  const std::string base = dir / "rec";
  std::vector<double> first(firstLength);
  for (int m = 0; m < firstLength; ++m) first[static_cast<std::size_t>(m)] = valueAt(m);
  ASSERT_TRUE(faults::makeInput(base, 1000000, {{3, first}}));

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> moment(0, 20000);  // microseconds

  int length = firstLength, updates = 0;
  for (int trial = 0; trial < trials; ++trial) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) updateForever(base);
    ::usleep(static_cast<useconds_t>(moment(random)));
    ::kill(pid, SIGKILL);
    ASSERT_EQ(faults::waitFor(pid), 128 + SIGKILL) << "the update loop stopped by itself";

    int now = 0;
    ASSERT_EQ(check(base, now), "") << "trial " << trial;
    ASSERT_GE(now, length) << "trial " << trial << ": the header went back to an older one";
    updates += (now - length) / appended;
    length = now;
  }
  int leftovers = 0;  // temporary headers of killed writers
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    leftovers += entry.path().filename().string().find(".vqr.") != std::string::npos;
  std::printf(
      "%d kill trials during %d updates: every header whole, none lost (%d temporary "
      "files left by killed writers)\n",
      trials, updates, leftovers);
  RecordProperty("kill_trials", trials);
  RecordProperty("updates", updates);
}

}  // namespace
