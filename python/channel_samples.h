// The samples of one channel that vqr.write stores: taken from their source a block at a
// time and written as the stored stretch the caller chose, given, trimmed or whole.
#ifndef VQR_PYTHON_CHANNEL_SAMPLES_H
#define VQR_PYTHON_CHANNEL_SAMPLES_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "datafile/chan.h"

namespace vqrpy {

using Samples = pybind11::array_t<double, pybind11::array::c_style | pybind11::array::forcecast>;

// A channel's values: a one-dimensional numeric numpy array, converted to float64 block by
// block, or an object whose vqr_block(first, n) hands out values [first, first + n) as an
// array of float64 (a source that computes or checks each block as it is asked for).
struct SampleSource {
  pybind11::object values;
  pybind11::ssize_t size = 0;
  bool blocks = false;
};

// The grid indices a channel stores. whole: every one; trimmed: from its first defined
// value (not NaN) to its last, none when it has none; given: [offset, offset + length),
// or the trimmed stretch where a value outside it is defined. Every other index reads as
// undefined, without a byte in the sample file.
struct Stretch {
  enum class Kind { whole, trimmed, given };
  Kind kind = Kind::trimmed;
  int offset = 0;
  int length = 0;
};

// Values [first, first + n) of source as contiguous float64; what the source raised
// (MemoryError included) otherwise. Called with the GIL.
Samples blockOf(const SampleSource& source, pybind11::ssize_t first, pybind11::ssize_t n);

// Writes the samples of target (a new channel of out, staged, its offset the given
// stretch's) from source over the grid's length indices, every block of source taken in
// turn. reachEnd: the channel must end at length (no other channel does, and a data
// file is as long as its longest channel): undefined markers fill it up, or an empty
// stretch starts there. Called with the GIL, which the writes release; the library's
// status (0 or below: written).
int writeSamples(chan& target, const SampleSource& source, const Stretch& stretch, int length,
                 bool reachEnd);

}  // namespace vqrpy

#endif  // VQR_PYTHON_CHANNEL_SAMPLES_H
