// Statistics of a channel's defined samples over a range of rows, in one pass.
#ifndef VQR_VQRDUMP_STATS_H
#define VQR_VQRDUMP_STATS_H

#include "cli/selection.h"
#include "datafile/vqr.h"
#include "vqrdump/block_reduce.h"

namespace vqrdump {

// What one block of values adds to the statistics, worked out on its own (on any
// thread): its sums, its squared deviations from its own mean, its first and last
// defined rows.
struct StatsBlock {
  BlockSums sums;
  double squares = 0;
  int firstRow = -1, lastRow = -1;
};

class ChannelStats {
 public:
  // Adds n values of grid indices firstRow ..; undefined values are passed over.
  void add(const double* values, int n, int firstRow);
  // The same in two steps: the block's part, then its place in the totals. Adding the
  // blocks in the same order gives the same digits, whichever thread made each part.
  static void summarize(const double* values, int n, int firstRow, StatsBlock& block);
  void add(const StatsBlock& block);

  long long count() const { return count_; }
  // Meaningful only when count() > 0.
  double minimum() const { return min_; }
  double maximum() const { return max_; }
  double mean() const;
  // The sample standard deviation (divided by count() - 1); NaN for fewer than two
  // samples and when one of them is minus infinity.
  double standardDeviation() const;
  int firstRow() const { return firstRow_; }
  int lastRow() const { return lastRow_; }

 private:
  long long count_ = 0;
  double min_ = 0, max_ = 0;
  // A compensated sum: the mean of 10^8 samples keeps nearly all of a double's digits.
  double sum_ = 0, compensation_ = 0;
  // Welford's method, a block at a time: the mean so far and the sum of the squared
  // deviations from it, merged with each block's own (Chan, Golub and LeVeque), so
  // that no large sum of squares is ever subtracted from another.
  double centre_ = 0, squares_ = 0;
  bool minusInfinity_ = false;  // a float channel may store it; the sum would turn NaN
  int firstRow_ = -1, lastRow_ = -1;
};

// Reads rows of channel c in bounded blocks into stats, on up to `threads` threads with
// the outcome of one; false when a read fails.
bool channelStats(chan& c, const cli::Rows& rows, ChannelStats& stats, int threads = 1);

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_STATS_H
