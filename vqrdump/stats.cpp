#include "vqrdump/stats.h"

#include <cmath>
#include <limits>

#include "vqrdump/block_reduce.h"
#include "vqrdump/sample_blocks.h"

namespace vqrdump {

void ChannelStats::add(const double* values, int n, int firstRow) {
  const BlockSums block = blockSums(values, n);
  if (block.count == 0) return;
  if (count_ == 0) {
    int i = 0;
    while (!UNDEF::isValid(values[i])) ++i;
    firstRow_ = firstRow + i;
    min_ = block.min;
    max_ = block.max;
  } else {
    min_ = std::min(min_, block.min);
    max_ = std::max(max_, block.max);
  }
  int last = n - 1;
  while (!UNDEF::isValid(values[last])) --last;
  lastRow_ = firstRow + last;
  minusInfinity_ = minusInfinity_ || std::isinf(block.min);
  addCompensated(sum_, compensation_, block.sum);
  compensation_ += block.error;

  const long long blockCount = static_cast<long long>(block.count);
  if (!minusInfinity_) {
    // The block's mean and squared deviations from it, in a second pass over the block
    // while it is in the cache, then merged with the totals so far.
    const double blockMean = (block.sum + block.error) / block.count;
    const double blockSquares = squaredDeviations(values, n, blockMean);
    if (count_ == 0) {
      centre_ = blockMean;
      squares_ = blockSquares;
    } else {
      const double before = static_cast<double>(count_);
      const double total = before + block.count;
      const double delta = blockMean - centre_;
      centre_ += delta * (block.count / total);
      squares_ += blockSquares + delta * delta * (before * block.count / total);
    }
  }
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

bool channelStats(chan& c, const cli::Rows& rows, ChannelStats& stats) {
  return forEachBlock(c, rows,
                      [&](const double* values, int n, int first) { stats.add(values, n, first); });
}

}  // namespace vqrdump
