// A data file as a pandas DataFrame.
#ifndef VQR_PYTHON_FRAME_H
#define VQR_PYTHON_FRAME_H

#include <pybind11/pybind11.h>

#include "python/data_file.h"

namespace vqrpy {

// The channels chosen (None: all; else a list of positions or names) over the window
// [start, start + count) read as float64 (undefined: NaN) into one block that the frame
// takes without a copy, indexed by a DatetimeIndex "time", with each column's unit in
// attrs["units"]. ValueError for a window whose instants a nanosecond DatetimeIndex
// cannot hold.
pybind11::object toPandas(DataFile& file, pybind11::handle channels, pybind11::handle start,
                          pybind11::handle count);

}  // namespace vqrpy

#endif  // VQR_PYTHON_FRAME_H
