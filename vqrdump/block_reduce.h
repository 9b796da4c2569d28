// Reductions over one block of decoded values: the defined samples' count, extremes and
// sum, and their squared deviations from a centre. Each loop keeps a few independent
// lanes of partial results, so that the compiler can turn it into vector instructions
// without reordering any one lane's arithmetic; the lanes are combined at the end.
#ifndef VQR_VQRDUMP_BLOCK_REDUCE_H
#define VQR_VQRDUMP_BLOCK_REDUCE_H

#include <cmath>

namespace vqrdump {

// Adds x to the compensated sum (sum, error) with Neumaier's step: the low-order part
// lost by the addition goes into error. For the few additions that combine lanes and
// blocks; the block loops use a branch-free form.
inline void addCompensated(double& sum, double& error, double x) {
  const double t = sum + x;
  error += std::abs(sum) >= std::abs(x) ? (sum - t) + x : (x - t) + sum;
  sum = t;
}

// What a block of values holds, its undefined values (UNDEF::isValid false) passed over.
struct BlockSums {
  double count = 0;  // defined values (exact: a block holds far fewer than 2^53)
  // The least and the greatest defined value; +inf and -inf when there is none.
  double min, max;
  // The sum of the defined finite values is sum + error: the error terms of every
  // addition are kept apart, so no digit of a small term is lost to a large one.
  double sum = 0, error = 0;
};

BlockSums blockSums(const double* values, int n);

// The sum of (value - centre)^2 over the defined finite values.
double squaredDeviations(const double* values, int n, double centre);

// The least and the greatest defined finite value folded into min and max, which are
// left alone when there is none.
void finiteExtremes(const double* values, int n, double& min, double& max);

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_BLOCK_REDUCE_H
