#include "python/frame.h"

#include <pybind11/numpy.h>

#include <cstdint>
#include <vector>

#include "python/instants.h"
#include "python/texts.h"

namespace py = pybind11;

namespace vqrpy {

namespace {

// A DatetimeIndex counts nanoseconds from 1970 in 64 bits, NaT excluded: microseconds
// within this range scale to it.
constexpr std::int64_t mostMicroseconds = INT64_MAX / 1000;
constexpr std::int64_t leastMicroseconds = -mostMicroseconds;

bool fitsNanoseconds(std::optional<std::int64_t> count) {
  if (!count) return false;
  const std::int64_t us = unixMicroseconds(count);
  return us >= leastMicroseconds && us <= mostMicroseconds;
}

// The grid instants in nanoseconds, or ValueError. The grid grows with its index, so the
// first and last instants bound all the others.
py::array gridNanoseconds(const Description& about) {
  const int n = about.length;
  if (n > 0 && (!fitsNanoseconds(gridInstant(about.start, about.sampling, 0)) ||
                !fitsNanoseconds(gridInstant(about.start, about.sampling, n - 1))))
    throw py::value_error(
        "to_pandas: the grid of " + about.header +
        " lies outside what a pandas DatetimeIndex holds (nanoseconds from "
        "1677-09-21 00:12:43.145225 to 2262-04-11 23:47:16.854775); read() and times() take "
        "every instant");
  py::array index(py::dtype::from_args(py::str("datetime64[ns]")), std::vector<py::ssize_t>{n});
  auto* out = static_cast<std::int64_t*>(index.mutable_data());
  if (n > 0) {
    // Both ends fit, so every instant between them and every step to it does.
    const std::int64_t first = unixMicroseconds(gridInstant(about.start, about.sampling, 0)) * 1000;
    const std::int64_t step = n > 1 ? static_cast<long long>(about.sampling) * 1000 : 0;
    const py::gil_scoped_release unlocked;
    for (int k = 0; k < n; ++k) out[k] = first + k * step;
  }
  return index;
}

py::module_ importPandas() {
  try {
    return py::module_::import("pandas");
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_ImportError)) throw;
    throw py::import_error("to_pandas() needs pandas (Debian: python3-pandas)");
  }
}

}  // namespace

py::object toPandas(DataFile& file) {
  const py::module_ pandas = importPandas();
  const Description& about = file.description();
  const auto channels = static_cast<py::ssize_t>(about.channels.size());
  const py::ssize_t n = about.length;

  const py::array index = gridNanoseconds(about);
  py::list columns;
  for (const ChannelInfo& c : about.channels) {
    if (c.name.empty())
      columns.append(c.number);
    else
      columns.append(text(c.name));
  }

  // One row per channel: transposed, it is the frame's column block as pandas stores it.
  py::array_t<double> values({channels, n});
  double* rows = values.mutable_data();
  for (py::ssize_t i = 0; i < channels; ++i) {
    const py::gil_scoped_release unlocked;
    file.read(static_cast<int>(i), 0, static_cast<int>(n), rows + i * n, Undefined::nan);
  }
  const py::object times = pandas.attr("DatetimeIndex")(index, py::arg("name") = "time");
  return pandas.attr("DataFrame")(values.attr("T"), py::arg("index") = times,
                                  py::arg("columns") = columns, py::arg("copy") = false);
}

}  // namespace vqrpy
