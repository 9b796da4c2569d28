#include <limits>

#include "datafile/undef.h"
#include "vqrdump/block_reduce.h"

namespace vqrdump {

namespace {

constexpr int lanes = 8;
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double undefinedFrom = static_cast<double>(UNDEF::tUndef);

inline bool finite(double x) { return (x < undefinedFrom) & (x > -infinity); }

}  // namespace

void finiteExtremes(const double* values, int n, double& min, double& max) {
  // Each lane starts from no value; min and max are folded in at the end, which keeps
  // the earlier of equal values (0 and -0) as a fold from min and max would.
  double low[lanes], high[lanes];
  for (int j = 0; j < lanes; ++j) {
    low[j] = infinity;
    high[j] = -infinity;
  }
  int i = 0;
  for (; i + lanes <= n; i += lanes)
    for (int j = 0; j < lanes; ++j) {
      const double x = values[i + j];
      const bool kept = finite(x);
      const double a = kept ? x : infinity, b = kept ? x : -infinity;
      low[j] = a < low[j] ? a : low[j];
      high[j] = b > high[j] ? b : high[j];
    }
  for (int j = 0; i < n; ++i, ++j) {
    const double x = values[i];
    const bool kept = finite(x);
    const double a = kept ? x : infinity, b = kept ? x : -infinity;
    low[j] = a < low[j] ? a : low[j];
    high[j] = b > high[j] ? b : high[j];
  }
  for (int j = 0; j < lanes; ++j) {
    min = low[j] < min ? low[j] : min;
    max = high[j] > max ? high[j] : max;
  }
}

}  // namespace vqrdump
