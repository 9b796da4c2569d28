// The compiled part of the Python package vqr (vqr._vqr): VQR data files read into numpy
// arrays and pandas frames, and written from them, through the data-file library itself.
// The package's __init__.py gives its public functions as plain Python functions.
#include <pybind11/pybind11.h>

#include "datafile/codes.h"
#include "datafile/ivqr.h"
#include "python/convert.h"
#include "python/data_file_binding.h"
#include "python/errors.h"
#include "python/write.h"

namespace py = pybind11;

PYBIND11_MODULE(_vqr, module) {
  // Every docstring starts with its own signature, in Python's terms.
  py::options options;
  options.disable_function_signatures();
  module.doc() = "The compiled part of the package vqr: import vqr, not this.";
  module.attr("__version__") = VQR_VERSION;
  // The bytes that open every text header, for the xarray engine's guess.
  module.attr("MAGIC") = py::bytes(ivqr::vqr_type_id[vqr_header::text]);
  vqrpy::registerErrors(module);
  vqrpy::bindDataFile(module);
  vqrpy::bindWrite(module);
  vqrpy::bindConvert(module);
}
