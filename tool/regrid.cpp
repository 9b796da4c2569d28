#include "tool/regrid.h"

#include <algorithm>
#include <numeric>

#include "datafile/vqr.h"

namespace {

// The whole second at or before the instant of sample i, i * step / 1 s, for
// i = 0, 1, 2, ... in turn, by additions only: a division per sample costs more than
// the rest of its placing. The step is not negative (or only sample 0 is asked for).
class SecondCursor {
 public:
  explicit SecondCursor(long long step)
      : whole(step / DT::usPerSecond), part(step % DT::usPerSecond) {}
  long long operator*() const { return second; }
  void advance() {
    second += whole;
    fraction += part;
    if (fraction >= DT::usPerSecond) {
      fraction -= DT::usPerSecond;
      ++second;
    }
  }

 private:
  long long whole;
  long long part;
  long long second = 0;
  long long fraction = 0;  // [0, 1 s): i * step modulo one second
};

}  // namespace

std::size_t chunkLength(DT::time sampling, int outLength) {
  std::size_t length = regridChunk;
  const long long step = sampling;
  if (step > 0) {
    const long long period = step / std::gcd(step, DT::usPerSecond);  // in seconds
    if (static_cast<unsigned long long>(period) <= length)
      length -= length % static_cast<std::size_t>(period);
  }
  return std::max<std::size_t>(1, std::min(length, static_cast<std::size_t>(outLength)));
}

int writeOneSecond(vqr& output, int number, const std::vector<double>& samples, DT::time sampling,
                   int outLength, std::vector<double>& chunk) {
  const double undefined = UNDEF::undef();
  const long long step = sampling;
  // When a chunk spans a whole number of sampling intervals, every chunk takes samples
  // at the same offsets and overwrites all the samples of the one before, so the
  // undefined seconds between them stay as the single fill left them. Otherwise, and
  // from the chunk where the input ends on, the seconds that took a sample are made
  // undefined again after each write.
  const long long span = static_cast<long long>(chunk.size()) * DT::usPerSecond;
  bool samePlaces = step > 0 && span % step == 0;
  std::fill(chunk.begin(), chunk.end(), undefined);
  // The whole-second positions grow with the sample index, so one cursor over the input
  // serves every chunk in turn.
  std::size_t next = 0;
  SecondCursor cursor(step);
  for (long long start = 0; start < outLength;) {
    const long long size =
        std::min<long long>(static_cast<long long>(chunk.size()), outLength - start);
    const long long end = start + size;
    const std::size_t first = next;
    const SecondCursor firstCursor = cursor;
    long long filled = 0;  // offsets before this one may have taken a sample of this chunk
    for (; next < samples.size() && *cursor < end; ++next, cursor.advance()) {
      filled = *cursor - start + 1;
      chunk[static_cast<std::size_t>(filled - 1)] = samples[next];
    }
    if (samePlaces && next == samples.size()) {
      // Past the input's last sample the chunk may still hold samples of the chunk before.
      std::fill(chunk.begin() + filled, chunk.begin() + size, undefined);
      samePlaces = false;
    }
    const int result = output.write(number, static_cast<int>(size), chunk.data());
    if (result != 0) return result;
    if (!samePlaces) {
      SecondCursor placed = firstCursor;
      for (std::size_t i = first; i < next; ++i, placed.advance())
        chunk[static_cast<std::size_t>(*placed - start)] = undefined;
    }
    start = end;
  }
  return 0;
}
