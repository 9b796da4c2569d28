// One channel's rows read on several threads with the outcome of one thread reading them
// in order: the rows go in blocks of blockRows from the first, as forEachBlock reads
// them; each block is summed up on whichever thread takes it, and the summaries are
// handed on one after the other in the order of the blocks. What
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

// Reads rows of c in blocks on up to `threads` threads, the calling one among them:
// summarize(values, n, firstRow, summary) for each block on the thread that read it, then
// take(summary) for each block in order, one at a time, on whichever thread finished the
// block that was next (so that no thread waits to be woken for it). A summary object is
// reused for later blocks. At most a few blocks per thread are read ahead of take, so
// memory stays bounded for any length. False when a read fails: take has then seen every
// block before the first that failed, as a reading in order that stops there. An
// exception of summarize or take is thrown again here, on the calling thread.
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

  // Block b goes into slot b % window; a thread takes on block b only once block
  // b - window has been handed on.
  const long long window = 8LL * threads;
  std::vector<Summary> slots(static_cast<std::size_t>(window));
  std::vector<char> done(static_cast<std::size_t>(window), 0);
  std::mutex mutex;
  std::condition_variable room;
  long long next = 0, taken = 0, failedAt = blocks;
  bool taking = false;
  std::exception_ptr thrown;

  // Hands on the blocks that are done, in order, while no other thread does: called and
  // left with the lock held.
  const auto handOn = [&](std::unique_lock<std::mutex>& lock) {
    if (taking) return;
    taking = true;
    while (taken < failedAt && done[static_cast<std::size_t>(taken % window)] != 0) {
      const std::size_t slot = static_cast<std::size_t>(taken % window);
      lock.unlock();
      std::exception_ptr error;
      try {
        take(static_cast<const Summary&>(slots[slot]));
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      done[slot] = 0;
      ++taken;
      if (error) {
        if (!thrown) thrown = error;
        failedAt = std::min(failedAt, taken);
      }
      room.notify_all();
    }
    taking = false;
  };

  const auto work = [&](chan& reader) {
    std::vector<double> values(static_cast<std::size_t>(std::min(blockRows, rows.count())));
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      room.wait(lock, [&] { return next >= failedAt || next < taken + window; });
      if (next >= failedAt) return;
      const long long b = next++;
      lock.unlock();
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
      lock.lock();
      if (!ok && b < failedAt) {
        failedAt = b;
        if (error) thrown = error;
        room.notify_all();
      }
      done[static_cast<std::size_t>(b % window)] = 1;
      handOn(lock);
    }
  };

  std::vector<std::thread> helpers;
  helpers.reserve(twins.size());
  for (auto& twin : twins) helpers.emplace_back(work, std::ref(*twin));
  work(c);
  for (auto& helper : helpers) helper.join();
  if (thrown) std::rethrow_exception(thrown);
  return taken >= blocks;
}

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_SPLIT_BLOCKS_H
