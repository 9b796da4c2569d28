// One channel's rows read on several threads with the outcome of one thread reading them
// in order: the rows go in blocks of blockRows from the first, as forEachBlock reads
// them; each block is summed up on whichever thread takes it, and the summaries are
// handed on one after the other in the order of the blocks, on the calling thread. What
// comes out depends on the blocks alone, never on the number of threads.
#ifndef VQR_VQRDUMP_SPLIT_BLOCKS_H
#define VQR_VQRDUMP_SPLIT_BLOCKS_H

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/selection.h"
#include "datafile/vqr.h"
#include "vqrdump/sample_blocks.h"

namespace vqrdump {

// Reads rows of c in blocks on up to `threads` threads: summarize(values, n, firstRow,
// summary) on a worker for each block, then take(summary) for each block in order on the
// calling thread. A summary object is reused for later blocks. At most a few blocks per
// thread are read ahead of take, so memory stays bounded for any length. False when a
// read fails: take has then seen every block before the first that failed, as a reading
// in order that stops there. An exception of summarize is thrown again here.
template <class Summary, class Summarize, class Take>
bool splitBlocks(chan& c, const cli::Rows& rows, int threads, Summarize&& summarize, Take&& take) {
  const long long blocks = (static_cast<long long>(rows.count()) + blockRows - 1) / blockRows;
  threads = static_cast<int>(std::max(1LL, std::min<long long>(threads, blocks)));
  std::vector<std::unique_ptr<chan>> twins;
  for (int t = 1; t < threads; ++t) {
    std::unique_ptr<chan> twin = c.reader();
    if (!twin) break;  // the reads below report what is wrong
    twins.push_back(std::move(twin));
  }
  threads = static_cast<int>(twins.size()) + 1;
  if (threads == 1) {
    Summary summary;
    return forEachBlock(c, rows, [&](const double* values, int n, int first) {
      summarize(values, n, first, summary);
      take(summary);
    });
  }

  // Block b goes into slot b % window; a worker takes the next block only when its slot
  // has been handed on.
  const long long window = 4LL * threads;
  std::vector<Summary> slots(static_cast<std::size_t>(window));
  std::vector<char> done(static_cast<std::size_t>(window), 0);
  std::mutex mutex;
  std::condition_variable changed;
  long long next = 0, taken = 0, failedAt = blocks;
  std::exception_ptr thrown;

  const auto work = [&](chan& reader) {
    std::vector<double> values(static_cast<std::size_t>(std::min(blockRows, rows.count())));
    for (;;) {
      long long b;
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return next >= failedAt || next < taken + window; });
        if (next >= failedAt) return;
        b = next++;
      }
      const int first = static_cast<int>(rows.first + b * blockRows);
      const int n = std::min(blockRows, rows.end - first);
      Summary& summary = slots[static_cast<std::size_t>(b % window)];
      bool ok = false;
      std::exception_ptr error;
      try {
        ok = reader.read<double>(n, values.data(), first) <= 0;
        if (ok) summarize(static_cast<const double*>(values.data()), n, first, summary);
      } catch (...) {
        error = std::current_exception();
      }
      std::lock_guard<std::mutex> lock(mutex);
      if (!ok && b < failedAt) {
        failedAt = b;
        if (error) thrown = error;
      }
      done[static_cast<std::size_t>(b % window)] = 1;
      changed.notify_all();
    }
  };

  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(threads));
  workers.emplace_back(work, std::ref(c));
  for (auto& twin : twins) workers.emplace_back(work, std::ref(*twin));
  std::exception_ptr takeError;
  for (long long b = 0; b < blocks; ++b) {
    const std::size_t slot = static_cast<std::size_t>(b % window);
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return done[slot] != 0 || b >= failedAt; });
      if (b >= failedAt) break;
    }
    try {
      take(slots[slot]);
    } catch (...) {
      takeError = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(mutex);
    done[slot] = 0;
    taken = b + 1;
    if (takeError) failedAt = std::min(failedAt, b + 1);
    changed.notify_all();
    if (takeError) break;
  }
  for (auto& worker : workers) worker.join();
  if (takeError) std::rethrow_exception(takeError);
  if (thrown) std::rethrow_exception(thrown);
  return failedAt >= blocks;
}

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_SPLIT_BLOCKS_H
