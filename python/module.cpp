// The compiled part of the Python package vqr (vqr._vqr): VQR data files read into numpy
// arrays and pandas frames, and written from them, through the data-file library itself.
// The package's __init__.py gives its public functions as plain Python functions.
#include <pybind11/pybind11.h>

#include "datafile/chan.h"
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
  // The statuses and sample sizes that the reader of remote recordings reports and reads
  // by, as the library has them.
  module.attr("_HEADER_UNREADABLE") = vqr_status::headerUnreadable;
  module.attr("_SAMPLE_FILE_UNOPENED") = vqr_status::sampleFileUnopened;
  module.attr("_READ_FAILED") = vqr_status::readFailed;
  py::dict sampleSizes;
  for (int code = 0; code < 4; ++code) sampleSizes[chan::cod[code]] = chan::lSize[code];
  module.attr("_SAMPLE_SIZES") = sampleSizes;
  // The header of the data file NAME or NAME.vqr, as the library names it (file names as
  // bytes, so that any name the file system holds passes).
  module.def(
      "header_path",
      [](const py::bytes& name) {
        ivqr named;
        named.vqrfile(std::string(name));
        return py::bytes(named.File() + ivqr::ext);
      },
      py::arg("name"),
      R"(header_path(name)
--

Returns bytes: the header file of the data file NAME (bytes), which may carry the
".vqr" in any letter case or not: NAME.vqr.)");
  vqrpy::registerErrors(module);
  vqrpy::bindDataFile(module);
  vqrpy::bindWrite(module);
  vqrpy::bindConvert(module);
}
