// The test hooks of the system calls (tests/support/system_call_hooks.h), on which the
// fault, race and crash tests rest: a staged write recorded call by call with the names of
// its files, a pause before a named call that runs the test's swap exactly there, and
// calls from several threads all counted and recorded.
#include "support/system_call_hooks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "datafile/staged_output.h"
#include "datafile/vqr.h"
#include "support/test_support.h"

namespace {

using system_call_hooks::Call;
using testing_support::TempDir;

const std::vector<double> fourSamples = {1, 2, 3, 4};

// One staged write of a channel of four f4 samples as "out" in dir.
bool writeOutput(const TempDir& dir) {
  StagedOutput staged(dir / "out");
  if (!staged.prepare(1)) return false;
  vqr output;
  output.create(dir / "out");
  const DropChannelsOnExit drop(output);
  chan* target = output.add(1, vqr_code::f4, 0);
  return target != nullptr && staged.stage(*target, 16) == StagedOutput::Staging::ready &&
         target->write(4, fourSamples.data()) == vqr_status::ok && staged.finish(*target) &&
         staged.commit(output);
}

std::vector<Call> callsOf(const std::vector<Call>& calls, const std::string& kind) {
  std::vector<Call> found;
  std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
               [&](const Call& call) { return call.kind == kind; });
  return found;
}

TEST(SystemCallHooks, RecordEveryCallWithTheNamesOfItsFiles) {
  TempDir dir;
  system_call_hooks::Hooks hooks;
  hooks.withoutUnnamedFiles();
  hooks.keepWrittenBytes();
  ASSERT_TRUE(writeOutput(dir));
  const std::vector<Call> calls = hooks.calls();
  const std::vector<Call> writes = callsOf(calls, "pwrite");
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].name.compare(0, 9, "out.1.tmp"), 0) << writes[0].name;
  EXPECT_EQ(writes[0].dir, dir.path());
  EXPECT_EQ(writes[0].offset, 0);
  EXPECT_EQ(writes[0].size, 16);
  EXPECT_EQ(writes[0].bytes.size(), 16u);
  EXPECT_EQ(writes[0].result, 16);
  const std::vector<Call> renames = callsOf(calls, "renameAt");
  ASSERT_EQ(renames.size(), 2u);
  EXPECT_EQ(renames.back().to, "out.vqr");
  EXPECT_TRUE(renames.back().isOn("out.vqr"));
  // The header is written and synced through the descriptor of its temporary.
  const std::vector<Call> syncs = callsOf(calls, "fsync");
  ASSERT_FALSE(syncs.empty());
  EXPECT_EQ(syncs.back().name, renames.back().name);
  EXPECT_NE(syncs.back().file, system_call_hooks::FileId{});
}

TEST(SystemCallHooks, APauseRunsItsCallbackOnceBeforeTheNamedCall) {
  TempDir dir;
  testing_support::writeFile(dir / "in.vqr", "stands for an input");
  system_call_hooks::Hooks hooks;
  std::vector<std::string> seen;
  hooks.pauseBefore("renameAt", "out.vqr", [&](const Call& call) {
    // What the directory holds just then: the new header's temporary, no out.vqr yet.
    seen = testing_support::namesIn(dir.path());
    seen.push_back(call.name);
    std::filesystem::rename(dir / "in.vqr", dir / "moved.vqr");  // as another process
  });
  ASSERT_TRUE(writeOutput(dir));
  EXPECT_EQ(hooks.paused(), std::vector<bool>{true});
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "out.vqr"), 0);
  EXPECT_EQ(seen.back().compare(0, 11, "out.vqr.tmp"), 0) << seen.back();
  EXPECT_TRUE(testing_support::fileExists(dir / "moved.vqr"));
  // The callback's own calls are not among the run's.
  const std::vector<Call> calls = hooks.calls();
  EXPECT_EQ(callsOf(calls, "renameAt").size(), 2u);
}

TEST(SystemCallHooks, CallsOfSeveralThreadsAreAllCountedAndRecorded) {
  TempDir dir;
  constexpr int threads = 8, writes = 200;
  system_call_hooks::Hooks hooks;
  hooks.failAt(threads * writes + 1);  // past the last: counted, none fails
  {
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
      running.emplace_back([&dir, t] {
        const system_calls::table& calls = system_calls::calls();
        const int fd = ::open((dir / ("f" + std::to_string(t))).c_str(), O_RDWR | O_CREAT, 0600);
        for (int i = 0; i < writes; ++i) calls.pwrite(fd, "abcd", 4, static_cast<off_t>(4 * i));
        ::close(fd);
      });
    for (std::thread& t : running) t.join();
  }
  const std::vector<Call> calls = hooks.calls();
  EXPECT_EQ(calls.size(), static_cast<std::size_t>(threads * writes));
  EXPECT_EQ(hooks.failed(), "");
  for (int t = 0; t < threads; ++t)
    EXPECT_EQ(testing_support::readFile(dir / ("f" + std::to_string(t))).size(), 4u * writes);
}

TEST(SystemCallHooks, TheKthCallFailsWithEio) {
  TempDir dir;
  system_call_hooks::Hooks hooks;
  hooks.failAt(2);
  const system_calls::table& calls = system_calls::calls();
  struct stat st;
  EXPECT_EQ(calls.statusAt(AT_FDCWD, dir.path().c_str(), &st), 0);
  EXPECT_EQ(calls.statusAt(AT_FDCWD, dir.path().c_str(), &st), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(calls.statusAt(AT_FDCWD, dir.path().c_str(), &st), 0);
  EXPECT_EQ(hooks.failed(), "statusAt " + dir.path());
}

}  // namespace
