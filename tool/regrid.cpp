#include "tool/regrid.h"

#include <algorithm>
#include <limits>

#include "datafile/vqr.h"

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

int writeOneSecond(vqr& output, int number, const std::vector<double>& samples, DT::time sampling,
                   int outLength, std::vector<double>& chunk) {
  const double undefined = UNDEF::undef();
  const long long step = sampling;
  // The whole-second positions grow with the sample index, so one cursor over the input
  // serves every chunk in turn.
  std::size_t next = 0;
  for (long long start = 0; start < outLength;) {
    const long long size =
        std::min<long long>(static_cast<long long>(chunk.size()), outLength - start);
    const long long end = start + size;
    std::fill_n(chunk.begin(), size, undefined);
    for (; next < samples.size(); ++next) {
      // Cannot overflow: next * step is at most the span checked by oneSecondLength.
      const long long position = static_cast<long long>(next) * step / DT::usPerSecond;
      if (position >= end) break;
      chunk[static_cast<std::size_t>(position - start)] = samples[next];
    }
    const int result = output.write(number, static_cast<int>(size), chunk.data());
    if (result != 0) return result;
    start = end;
  }
  return 0;
}
