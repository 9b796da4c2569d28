// Channels converted on several threads: every job once, and the outcome of a run that
// does the jobs in order on one thread and stops at its first failure, whatever the timing.
#include "jobs/in_order.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "tool/worker_budget.h"

namespace {

constexpr int outOfMemory = 99;

class InOrder : public ::testing::TestWithParam<int> {};

TEST_P(InOrder, EveryJobOnceOnItsWorkers) {
  const int threads = GetParam();
  constexpr int count = 200;
  std::vector<std::atomic<int>> runs(count);
  std::vector<std::atomic<int>> workers(count);
  const JobFailure failure = runInOrder(count, threads, outOfMemory, [&](int index, int worker) {
    runs[static_cast<std::size_t>(index)]++;
    workers[static_cast<std::size_t>(index)] = worker;
    return 0;
  });
  EXPECT_EQ(failure.index, -1);
  EXPECT_EQ(failure.result, 0);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(runs[static_cast<std::size_t>(i)].load(), 1) << i;
    EXPECT_GE(workers[static_cast<std::size_t>(i)].load(), 0);
    EXPECT_LT(workers[static_cast<std::size_t>(i)].load(), std::min(threads, count));
  }
}

// Later jobs fail first (the earlier ones take longer): the earliest failure still wins,
// and every job before it ran to its end.
TEST_P(InOrder, TheEarliestFailureWhateverTheTiming) {
  const int threads = GetParam();
  constexpr int count = 40;
  std::vector<std::atomic<int>> finished(count);
  const JobFailure failure = runInOrder(count, threads, outOfMemory, [&](int index, int) {
    std::this_thread::sleep_for(std::chrono::milliseconds(index < 12 ? 12 - index : 0));
    finished[static_cast<std::size_t>(index)] = 1;
    if (index == 11) return 5;
    if (index == 20 || index == 30) return 7;
    return 0;
  });
  EXPECT_EQ(failure.index, 11);
  EXPECT_EQ(failure.result, 5);
  for (int i = 0; i <= 11; ++i) EXPECT_EQ(finished[static_cast<std::size_t>(i)].load(), 1) << i;
}

TEST_P(InOrder, OutOfMemoryInAJob) {
  const JobFailure failure = runInOrder(10, GetParam(), outOfMemory, [](int index, int) -> int {
    if (index == 4) throw std::bad_alloc();
    return 0;
  });
  EXPECT_EQ(failure.index, 4);
  EXPECT_EQ(failure.result, outOfMemory);
}

INSTANTIATE_TEST_SUITE_P(Threads, InOrder, ::testing::Values(1, 2, 7, 500));

TEST(InOrderOneThread, NothingAfterTheFirstFailure) {
  std::vector<int> started;
  const JobFailure failure = runInOrder(10, 1, outOfMemory, [&](int index, int worker) {
    EXPECT_EQ(worker, 0);
    started.push_back(index);
    return index == 3 ? 2 : 0;
  });
  EXPECT_EQ(failure.index, 3);
  EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3}));
}

TEST(InOrderOneThread, RunsOnTheCallingThread) {
  const std::thread::id caller = std::this_thread::get_id();
  runInOrder(3, 1, outOfMemory, [&](int, int) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    return 0;
  });
}

// Every started thread is prepared before any job starts, each on its own thread; a
// worker whose preparation failed takes no job, the others do them all.
TEST(InOrderPrepared, BeforeAnyJobAndOnlyThePreparedWork) {
  constexpr int threads = 6, count = 300;
  std::atomic<int> preparedWorkers{0};
  std::atomic<bool> jobBeforeAll{false};
  std::vector<std::atomic<int>> byWorker(threads);
  const std::thread::id caller = std::this_thread::get_id();
  const JobFailure failure = runInOrder(
      count, threads, outOfMemory,
      [&](int, int worker) {
        if (preparedWorkers.load() < threads) jobBeforeAll = true;
        byWorker[static_cast<std::size_t>(worker)]++;
        return 0;
      },
      [&](int worker) {
        EXPECT_EQ(worker == 0, std::this_thread::get_id() == caller) << worker;
        std::this_thread::sleep_for(std::chrono::milliseconds(worker == 5 ? 50 : 0));
        preparedWorkers++;
        if (worker == 3) throw std::bad_alloc();
        return worker != 2;
      });
  EXPECT_EQ(failure.index, -1);
  EXPECT_FALSE(jobBeforeAll.load());
  EXPECT_EQ(byWorker[2].load(), 0);
  EXPECT_EQ(byWorker[3].load(), 0);
  int done = 0;
  for (const auto& jobs : byWorker) done += jobs.load();
  EXPECT_EQ(done, count);
}

// The calling thread's preparation fails: no thread is started and it does every job.
TEST(InOrderPrepared, CallerUnpreparedWorksAlone) {
  int preparations = 0;
  std::vector<int> workers;
  runInOrder(
      20, 8, outOfMemory,
      [&](int, int worker) {
        workers.push_back(worker);
        return 0;
      },
      [&](int) {
        ++preparations;
        return false;
      });
  EXPECT_EQ(preparations, 1);
  EXPECT_EQ(workers, std::vector<int>(20, 0));
}

TEST(InOrderNoJobs, NoFailure) {
  EXPECT_EQ(runInOrder(0, 4, outOfMemory, [](int, int) { return 1; }).index, -1);
}

// A worker's files: the open-file limit, lowered here, leaves room for so many workers.
TEST(WorkerBudget, FilesUnderTheLimit) {
  if (testing_support::emulated()) GTEST_SKIP() << "the emulator's own files count too";
  struct rlimit before;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  int highest = -1, open = 0;  // the highest descriptor open now, and how many are
  for (int fd = 0; fd < 4096; ++fd)
    if (::fcntl(fd, F_GETFD) != -1) {
      highest = fd;
      ++open;
    }
  struct rlimit lowered = before;
  lowered.rlim_cur = static_cast<rlim_t>(highest + 1 + 9);
  if (lowered.rlim_cur > before.rlim_cur) GTEST_SKIP() << "the limit is lower already";
  const int free = highest + 1 + 9 - open;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  const int byFour = workersWithFiles(1000, 4);
  const int two = workersWithFiles(2, 4);
  const int one = workersWithFiles(1000, free);
  const int none = workersWithFiles(1000, free + 1);
  const int alone = workersWithFiles(1, 100000);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
  EXPECT_EQ(byFour, std::max(1, free / 4));
  EXPECT_EQ(two, std::min(2, std::max(1, free / 4)));
  EXPECT_EQ(one, 1);
  EXPECT_EQ(none, 1);  // one worker whatever it lacks: it fails as one thread would
  EXPECT_EQ(alone, 1);
  EXPECT_EQ(::fcntl(highest + 1, F_GETFD), -1);  // every probe closed again
}

// Buffers that no address space holds leave one worker; small ones leave all of them.
TEST(WorkerBudget, MemoryForTheBuffers) {
  const auto tooMuch = [](int) { return std::numeric_limits<std::size_t>::max() / 2; };
  EXPECT_EQ(workersWithMemory(8, tooMuch), 1);
  EXPECT_EQ(workersWithMemory(1, tooMuch), 1);
  struct rlimit space;
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &space), 0);
  if (space.rlim_cur != RLIM_INFINITY) GTEST_SKIP() << "an address-space limit is set";
  EXPECT_EQ(workersWithMemory(8,
                              [](int workers) {
                                return (std::size_t{12} << 20) / static_cast<std::size_t>(workers);
                              }),
            8);
}

}  // namespace
