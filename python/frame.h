// A data file as a pandas DataFrame.
#ifndef VQR_PYTHON_FRAME_H
#define VQR_PYTHON_FRAME_H

#include <pybind11/pybind11.h>

#include "python/data_file.h"

namespace vqrpy {

// Every channel read as float64 (undefined: NaN) into one block that the frame takes
// without a copy, indexed by a DatetimeIndex "time". ValueError for a grid whose instants
// a nanosecond DatetimeIndex cannot hold.
pybind11::object toPandas(DataFile& file);

}  // namespace vqrpy

#endif  // VQR_PYTHON_FRAME_H
