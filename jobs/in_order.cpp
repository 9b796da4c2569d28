/*
 * Shares numbered jobs among threads through one atomic counter and reports the failure a
 * sequential run would have met first. The calling thread prepares itself, starts the others and
 * opens a gate once each has reported; those that are ready then draw indices from the same Jobs
 * object, whose stop index falls as failures come in. The threads hold references to locals of
 * runInOrder, so every started one must be joined before it returns.
 */
#include "jobs/in_order.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

class Jobs {
 public:
  Jobs(int count, int outOfMemory, const std::function<int(int, int)>& job)
      : count(count), outOfMemory(outOfMemory), job(job), stopAt(count) {}

  // Takes jobs until none is left or one before the next has failed.
  void work(int worker) {
    for (;;) {
      const int index = next.fetch_add(1);
      // stopAt begins at count and only falls. A worker may leave here because indices are handed
      // out in rising order, so its next one would be past the limit too.
      if (index >= count || index > stopAt.load()) return;
      int result = 0;
      try {
        result = job(index, worker);
      } catch (const std::bad_alloc&) {
        result = outOfMemory;
      }
      if (result != 0) failed(index, result);
    }
  }

  JobFailure failure() const { return first; }

 private:
  void failed(int index, int result) {
    const std::lock_guard<std::mutex> hold(guard);
    // If job 5 fails and then job 3, still running, fails too, 3 replaces 5; a later failure of 4
    // changes nothing.
    if (first.index < 0 || index < first.index) first = {index, result};
    stopAt.store(first.index);
  }

  const int count;
  const int outOfMemory;
  const std::function<int(int, int)>& job;
  std::atomic<int> next{0};
  std::atomic<int> stopAt;  // jobs after this index are not started
  std::mutex guard;         // over first
  JobFailure first;
};

// Holds the started threads until every one of them has been prepared.
class StartGate {
 public:
  void prepared() {
    const std::lock_guard<std::mutex> hold(guard);
    ++ready;
    changed.notify_all();
  }
  void awaitOpen() {
    std::unique_lock<std::mutex> hold(guard);
    changed.wait(hold, [this] { return open; });
  }
  // Waits for threads prepared threads, then lets them all go on.
  void openWhen(std::size_t threads) {
    std::unique_lock<std::mutex> hold(guard);
    changed.wait(hold, [this, threads] { return ready >= threads; });
    open = true;
    changed.notify_all();
  }

 private:
  std::mutex guard;
  std::condition_variable changed;
  std::size_t ready = 0;
  bool open = false;
};

bool prepared(const std::function<bool(int)>& prepare, int worker) {
  if (!prepare) return true;
  try {
    return prepare(worker);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

JobFailure runInOrder(int count, int threads, int outOfMemory,
                      const std::function<int(int index, int worker)>& job,
                      const std::function<bool(int worker)>& prepare) {
  Jobs jobs(count, outOfMemory, job);
  if (count <= 0) return jobs.failure();
  int wanted = std::max(1, std::min(threads, count));
  if (!prepared(prepare, 0)) wanted = 1;
  StartGate gate;
  std::vector<std::thread> started;
  try {
    started.reserve(static_cast<std::size_t>(wanted - 1));
    for (int worker = 1; worker < wanted; ++worker) {
      started.emplace_back([&jobs, &gate, &prepare, worker] {
        const bool ready = prepared(prepare, worker);
        // Reported even when prepare failed; otherwise openWhen would wait forever for this
        // thread.
        gate.prepared();
        gate.awaitOpen();
        if (ready) jobs.work(worker);
      });
    }
  } catch (const std::system_error&) {
    // Fewer threads than asked: the ones there share the jobs.
  } catch (const std::bad_alloc&) {
  }
  // Counts the threads that really started, not those wanted, and is needed after a failed start
  // too: the ones already there wait at the gate and could not be joined.
  gate.openWhen(started.size());
  jobs.work(0);
  for (std::thread& t : started) t.join();
  return jobs.failure();
}
