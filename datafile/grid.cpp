// The time grid: instants of grid indices and the one-second length, without overflow.
#include "datafile/grid.h"

#include <limits>

namespace vqr_grid {

bool instant(DT::date start, DT::time sampling, long long k, DT::date& at) {
  at = DT::date();
  long long offset = 0;
  long long count = 0;
  if (!start.good() || __builtin_mul_overflow(k, static_cast<long long>(sampling), &offset) ||
      __builtin_add_overflow(start.count(), offset, &count) || count < 0)
    return false;
  at = DT::date(count);
  return true;
}

bool instant(const ivqr& file, long long k, DT::date& at) {
  return instant(file.Date(), file.Sampling(), k, at);
}

bool lastInstant(const ivqr& file, DT::date& at) {
  return instant(file, static_cast<long long>(file.Length()) - 1, at);
}

bool oneSecondLength(int length, DT::time sampling, int& result) {
  result = 0;
  if (length <= 0) return true;
  const long long step = sampling;
  const long long steps = static_cast<long long>(length) - 1;
  // The last instant's distance from the first, steps * step, must be a non-negative
  // count of microseconds that fits 64 bits.
  if (step < 0 && steps > 0) return false;
  if (step > 0 && steps > std::numeric_limits<long long>::max() / step) return false;
  const long long span = steps * step;
  const long long seconds = span / DT::usPerSecond + 1;
  if (seconds > std::numeric_limits<int>::max()) return false;
  result = static_cast<int>(seconds);
  return true;
}

}  // namespace vqr_grid
