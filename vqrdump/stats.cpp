#include "vqrdump/stats.h"

#include <cmath>
#include <limits>

#include "vqrdump/sample_blocks.h"

namespace vqrdump {

void ChannelStats::add(const double* values, int n, int firstRow) {
  for (int i = 0; i < n; ++i) {
    const double value = values[i];
    if (!UNDEF::isValid(value)) continue;
    if (count_ == 0) {
      min_ = max_ = value;
      firstRow_ = firstRow + i;
    }
    min_ = std::min(min_, value);
    max_ = std::max(max_, value);
    lastRow_ = firstRow + i;
    ++count_;
    if (std::isinf(value)) {
      minusInfinity_ = true;
      continue;
    }
    // Neumaier's summation: the low-order part lost by each addition is kept apart.
    const double sum = sum_ + value;
    compensation_ +=
        std::abs(sum_) >= std::abs(value) ? (sum_ - sum) + value : (value - sum) + sum_;
    sum_ = sum;
  }
}

double ChannelStats::mean() const {
  if (count_ == 0) return std::numeric_limits<double>::quiet_NaN();
  if (minusInfinity_) return -std::numeric_limits<double>::infinity();
  return (sum_ + compensation_) / static_cast<double>(count_);
}

bool channelStats(chan& c, const cli::Rows& rows, ChannelStats& stats) {
  return forEachBlock(c, rows,
                      [&](const double* values, int n, int first) { stats.add(values, n, first); });
}

}  // namespace vqrdump
