#include "python/channel_samples.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "datafile/codes.h"

namespace py = pybind11;

namespace vqrpy {

namespace {

// Samples per block taken from a source: converted copies stay small.
constexpr int writeBlock = 1 << 16;

// Appends n values, with the GIL released.
int append(chan& target, int n, const double* values) {
  const py::gil_scoped_release unlocked;
  return target.write<double>(n, values);
}

// Appends n undefined values (stored as markers) a block at a time.
int appendUndefined(chan& target, long long n) {
  static const std::vector<double> undefined(writeBlock, std::numeric_limits<double>::quiet_NaN());
  int status = target.Status();
  while (n > 0 && status <= 0) {
    const int k = static_cast<int>(std::min<long long>(n, writeBlock));
    status = append(target, k, undefined.data());
    n -= k;
  }
  return status;
}

// Leading and trailing undefined values are not stored: the stretch starts at the first
// defined value (the file emptied and restarted there) and ends at the last, so undefined
// values are held back until a defined one follows them.
class Trimmer {
 public:
  explicit Trimmer(chan& channel) : target(channel) {}

  int take(int first, int n, const double* values) {
    int a = 0;
    while (a < n && std::isnan(values[a])) ++a;
    if (a == n) {
      if (started) held += n;
      return target.Status();
    }
    int b = n - 1;
    while (std::isnan(values[b])) --b;
    int status = target.Status();
    if (!started) {
      started = true;
      if (first + a != target.Offset()) {
        const py::gil_scoped_release unlocked;
        status = target.errase(first + a);
      }
    } else {
      status = appendUndefined(target, held);
      a = 0;
    }
    if (status <= 0) status = append(target, b - a + 1, values + a);
    held = n - 1 - b;
    return status;
  }

  // Goes on from grid index at after the samples the channel stores already (none: from
  // the next defined value), as if this trimmer had written them.
  void resume(int at) {
    started = target.Samples() > 0;
    held = started ? at - target.Length() : 0;
  }

 private:
  chan& target;
  bool started = false;
  long long held = 0;  // undefined values after the last one written
};

}  // namespace

Samples blockOf(const SampleSource& source, py::ssize_t first, py::ssize_t n) {
  // The array_t constructor raises what numpy raised, MemoryError included.
  if (source.blocks) return Samples(source.values.attr("vqr_block")(first, n));
  return Samples(py::object(source.values[py::slice(first, first + n, 1)]));
}

int writeSamples(chan& target, const SampleSource& source, const Stretch& stretch, int length,
                 bool reachEnd) {
  Trimmer trimmer(target);
  Stretch::Kind kind = stretch.kind;
  int status = target.Status();
  const long long from = stretch.offset;
  const long long to = from + stretch.length;
  for (int first = 0; first < length && status <= 0; first += writeBlock) {
    const int n = std::min(writeBlock, length - first);
    const Samples block = blockOf(source, first, n);
    const double* values = block.data();
    switch (kind) {
      case Stretch::Kind::whole:
        status = append(target, n, values);
        break;
      case Stretch::Kind::trimmed:
        status = trimmer.take(first, n, values);
        break;
      case Stretch::Kind::given: {
        // Up to the first defined value outside the stretch, the stretch as given; from
        // there on, the trimmed one. (The source refuses a given stretch that starts with
        // undefined values, stored already, where the trimmed one would start later.)
        int outside = 0;
        while (outside < n &&
               (std::isnan(values[outside]) || (first + outside >= from && first + outside < to)))
          ++outside;
        const long long a = std::max<long long>(first, from);
        const long long b = std::min<long long>(first + outside, to);
        if (a < b) status = append(target, static_cast<int>(b - a), values + (a - first));
        if (outside < n && status <= 0) {
          kind = Stretch::Kind::trimmed;
          trimmer.resume(first + outside);
          status = trimmer.take(first + outside, n - outside, values + outside);
        }
        break;
      }
    }
  }
  if (status > 0 || !reachEnd || target.Length() >= length) return status;
  if (target.Samples() > 0) return appendUndefined(target, length - target.Length());
  const py::gil_scoped_release unlocked;
  return target.errase(length);
}

}  // namespace vqrpy
