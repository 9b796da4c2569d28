#include "vqrdump/grid.h"

#include <limits>

namespace vqrdump {

DT::date instant(const ivqr& file, int k) {
  constexpr long long most = std::numeric_limits<long long>::max();
  constexpr long long least = std::numeric_limits<long long>::min();
  const long long start = file.Date().count();
  const long long step = static_cast<long long>(file.Sampling());
  if (start < 0 || k < 0) return DT::date();
  if (k == 0 || step == 0) return file.Date();
  if (step > 0) return k > (most - start) / step ? DT::date() : DT::date(start + k * step);
  // A negative step leads back from the start: below count 0 the instant is undefined.
  if (step == least || k > start / -step) return DT::date();
  return DT::date(start + k * step);
}

}  // namespace vqrdump
