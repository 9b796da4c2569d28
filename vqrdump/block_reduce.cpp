#include "vqrdump/block_reduce.h"

#include <limits>

#include "datafile/undef.h"

namespace vqrdump {

namespace {

// Eight lanes: four vectors of two doubles, enough to hide the latency of an addition.
constexpr int lanes = 8;
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double undefinedFrom = static_cast<double>(UNDEF::tUndef);

// Whether a value is defined and finite: -inf is a defined sample a float channel can
// store; +inf never is (a reader hands it out as undefined).
inline bool finite(double x) { return (x < undefinedFrom) & (x > -infinity); }

// Adds x to the pair (sum, error) without losing its low-order digits: Knuth's two-sum,
// the exact rounding error of each addition, branch-free so that it vectorises.
inline void twoSum(double& sum, double& error, double x) {
  const double t = sum + x;
  const double part = t - sum;
  error += (sum - (t - part)) + (x - part);
  sum = t;
}

// Hands value i to add(i % lanes, value), lane by lane: each lane's operations stay in
// the order of its values, and the lanes are independent, so the compiler runs them side
// by side.
template <class Add>
inline void inLanes(const double* values, int n, Add& add) {
  int i = 0;
  for (; i + lanes <= n; i += lanes)
    for (int j = 0; j < lanes; ++j) add(j, values[i + j]);
  for (int j = 0; i < n; ++i, ++j) add(j, values[i]);
}

}  // namespace

BlockSums blockSums(const double* values, int n) {
  double count[lanes], min[lanes], max[lanes], sum[lanes], error[lanes];
  for (int j = 0; j < lanes; ++j) {
    count[j] = sum[j] = error[j] = 0;
    min[j] = infinity;
    max[j] = -infinity;
  }
  const auto add = [&](int j, double x) {
    const bool defined = x < undefinedFrom;
    count[j] += defined ? 1.0 : 0.0;
    const double low = defined ? x : infinity, high = defined ? x : -infinity;
    min[j] = low < min[j] ? low : min[j];
    max[j] = high > max[j] ? high : max[j];
    twoSum(sum[j], error[j], finite(x) ? x : 0.0);
  };
  inLanes(values, n, add);

  BlockSums sums;
  sums.min = infinity;
  sums.max = -infinity;
  for (int j = 0; j < lanes; ++j) {
    sums.count += count[j];
    sums.min = min[j] < sums.min ? min[j] : sums.min;
    sums.max = max[j] > sums.max ? max[j] : sums.max;
    addCompensated(sums.sum, sums.error, sum[j]);
    sums.error += error[j];
  }
  return sums;
}

double squaredDeviations(const double* values, int n, double centre) {
  double total[lanes] = {};
  const auto add = [&](int j, double x) {
    const double d = x - centre;
    total[j] += finite(x) ? d * d : 0.0;
  };
  inLanes(values, n, add);
  double result = 0;
  for (int j = 0; j < lanes; ++j) result += total[j];
  return result;
}

}  // namespace vqrdump
