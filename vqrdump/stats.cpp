/*
 * Reduces a channel's rows block by block to running totals, from which the mean and standard
 * deviation are computed on request. summarize works on its own block alone and can run on several
 * threads; add merges blocks into the totals and has to get them one at a time in row order, since
 * firstRow_ and lastRow_ come from the first and the latest block with values.
 */
#include "vqrdump/stats.h"

#include <cmath>
#include <limits>

#include "vqrdump/block_reduce.h"
#include "vqrdump/split_blocks.h"

namespace vqrdump {

void ChannelStats::summarize(const double* values, int n, int firstRow, StatsBlock& block) {
  block.sums = blockSums(values, n);
  block.squares = 0;
  block.firstRow = block.lastRow = -1;
  // Without a valid value the two searches below would run past the array. The rows stay at -1 and
  // add skips the block.
  if (block.sums.count == 0) return;
  int first = 0, last = n - 1;
  while (!UNDEF::isValid(values[first])) ++first;
  while (!UNDEF::isValid(values[last])) --last;
  block.firstRow = firstRow + first;
  block.lastRow = firstRow + last;
  // The block's squared deviations from its own mean, in a second pass over the block
  // while it is in the cache. Minus infinity leaves no deviation to compute.
  if (!std::isinf(block.sums.min))
    block.squares =
        squaredDeviations(values, n, (block.sums.sum + block.sums.error) / block.sums.count);
}

void ChannelStats::add(const double* values, int n, int firstRow) {
  StatsBlock block;
  summarize(values, n, firstRow, block);
  add(block);
}

void ChannelStats::add(const StatsBlock& part) {
  const BlockSums& block = part.sums;
  if (block.count == 0) return;
  if (count_ == 0) {
    firstRow_ = part.firstRow;
    min_ = block.min;
    max_ = block.max;
  } else {
    min_ = std::min(min_, block.min);
    max_ = std::max(max_, block.max);
  }
  lastRow_ = part.lastRow;
  // Once a minus infinity is met, centre_ and squares_ are no longer updated; mean and
  // standardDeviation return before using the totals.
  minusInfinity_ = minusInfinity_ || std::isinf(block.min);
  addCompensated(sum_, compensation_, block.sum);
  compensation_ += block.error;

  const long long blockCount = static_cast<long long>(block.count);
  if (!minusInfinity_) {
    // The block's mean and squared deviations from it, merged with the totals so far.
    const double blockMean = (block.sum + block.error) / block.count;
    if (count_ == 0) {
      centre_ = blockMean;
      squares_ = part.squares;
    } else {
      // Values 1, 3 and then 5, 7 have means 2 and 6 and squares of 2 each, so delta is 4: centre_
      // becomes 2 + 4 * (2 / 4) = 4 and squares_ becomes 2 + 2 + 16 * (2 * 2 / 4) = 20.
      const double before = static_cast<double>(count_);
      const double total = before + block.count;
      const double delta = blockMean - centre_;
      centre_ += delta * (block.count / total);
      squares_ += part.squares + delta * delta * (before * block.count / total);
    }
  }
  // Raised last, since the steps above need the count before this block.
  count_ += blockCount;
}

double ChannelStats::mean() const {
  if (count_ == 0) return std::numeric_limits<double>::quiet_NaN();
  if (minusInfinity_) return -std::numeric_limits<double>::infinity();
  return (sum_ + compensation_) / static_cast<double>(count_);
}

double ChannelStats::standardDeviation() const {
  if (count_ < 2 || minusInfinity_) return std::numeric_limits<double>::quiet_NaN();
  return std::sqrt(squares_ / static_cast<double>(count_ - 1));
}

bool channelStats(chan& c, const cli::Rows& rows, ChannelStats& stats, int threads) {
  // Blocks are handed to stats one at a time and in order, so it needs no lock of its own. After a
  // failed read it holds the blocks before the failure.
  return splitBlocks<StatsBlock>(
      c, rows, threads,
      [](const double* values, int n, int first, StatsBlock& block) {
        ChannelStats::summarize(values, n, first, block);
      },
      [&](const StatsBlock& block) { stats.add(block); });
}

}  // namespace vqrdump
