// The Python module vqr: VQR data files read into numpy arrays and pandas frames, and
// written from them, through the data-file library itself.
#include <pybind11/pybind11.h>

#include "python/convert.h"
#include "python/data_file_binding.h"
#include "python/errors.h"
#include "python/write.h"

namespace py = pybind11;

namespace {

constexpr const char* moduleDoc =
    "VQR data files in numpy and pandas, read and written by the system's own library.\n\n"
    "A data file is a text header NAME.vqr and one sample file per channel, all channels on\n"
    "one time grid: grid index k lies at start + k * sampling.\n\n"
    "    import vqr\n"
    "    with vqr.open(\"examples/rec\") as f:\n"
    "        f.start, f.sampling, f.length, f.channels\n"
    "        values = f.read(\"temperature\")   # float64, undefined samples NaN\n"
    "        times = f.times()                # datetime64[us]\n"
    "        frame = f.to_pandas()\n"
    "    vqr.write(\"out\", start, sampling, [values], names=[\"temperature\"])\n"
    "    vqr.to_one_second(\"examples/rec\", \"rec1s\")  # the vqr2sec conversion, silent\n\n"
    "Failures the library reports about a file raise vqr.Error (an OSError with status and\n"
    "path); unknown channel names KeyError; positions and windows outside a file\n"
    "IndexError; wrong types TypeError; bad values ValueError.";

}  // namespace

PYBIND11_MODULE(vqr, module) {
  // Every docstring starts with its own signature, in Python's terms.
  py::options options;
  options.disable_function_signatures();
  module.doc() = moduleDoc;
  vqrpy::registerErrors(module);
  vqrpy::bindDataFile(module);
  vqrpy::bindWrite(module);
  vqrpy::bindConvert(module);
}
