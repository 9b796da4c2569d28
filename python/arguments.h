// Checks of the arguments that choose channels and windows of the grid: each wrong type
// raises TypeError, each position outside the file IndexError, each unknown name KeyError.
#ifndef VQR_PYTHON_ARGUMENTS_H
#define VQR_PYTHON_ARGUMENTS_H

#include <pybind11/pybind11.h>

#include "python/data_file.h"

namespace vqrpy {

// Python's bool or numpy's.
bool isBool(pybind11::handle value);

// An integer (int, numpy integer, anything with __index__ but a bool); IndexError beyond
// 64 bits.
long long indexOf(pybind11::handle value, const char* what);

// The grid indices [first, first + count): first in [0, length], count (None: up to the
// end) in [0, length - first].
struct Window {
  int first;
  int count;
};
Window windowOf(pybind11::handle start, pybind11::handle count, int length);

// The channel's position: from 0 (an int), or the one channel with that name (a str).
int channelIndex(const Description& about, pybind11::handle channel);

}  // namespace vqrpy

#endif  // VQR_PYTHON_ARGUMENTS_H
