#include "python/frame.h"

#include <pybind11/numpy.h>

#include <cstdint>
#include <vector>

#include "python/arguments.h"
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

// The instants of grid indices [first, first + n) in nanoseconds, or ValueError. The grid
// grows with its index, so the first and last instants bound all the others.
py::array gridNanoseconds(const Description& about, int first, int n) {
  const auto at = [&](int k) { return gridInstant(about.start, about.sampling, k); };
  if (n > 0 && (!fitsNanoseconds(at(first)) || !fitsNanoseconds(at(first + n - 1))))
    throw py::value_error(
        "to_pandas: the grid of " + about.header +
        " lies outside what a pandas DatetimeIndex holds (nanoseconds from "
        "1677-09-21 00:12:43.145225 to 2262-04-11 23:47:16.854775); read() and times() take "
        "every instant");
  py::array index(py::dtype::from_args(py::str("datetime64[ns]")), std::vector<py::ssize_t>{n});
  auto* out = static_cast<std::int64_t*>(index.mutable_data());
  if (n > 0) {
    // Both ends fit, so every instant between them and every step to it does.
    const std::int64_t begin = unixMicroseconds(at(first)) * 1000;
    const std::int64_t step = n > 1 ? static_cast<long long>(about.sampling) * 1000 : 0;
    const py::gil_scoped_release unlocked;
    for (int k = 0; k < n; ++k) out[k] = begin + k * step;
  }
  return index;
}

// A channel's storage facts, by the keys of a variable's encoding in the xarray engine:
// vqr.write uses them for a frame's column only while they hold for its values.
py::dict storedForm(const Description& about, const ChannelInfo& c) {
  py::dict form;
  form["vqr_code"] = text(c.code);
  form["vqr_scale"] = c.scale;
  form["vqr_sensitivity"] = c.sensitivity;
  form["vqr_base"] = c.base;
  form["vqr_offset"] = c.offset;
  form["vqr_length"] = c.length;
  form["vqr_start_us"] = unixMicroseconds(about.start.count());
  form["vqr_sampling_us"] = static_cast<long long>(about.sampling);
  return form;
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

py::object toPandas(DataFile& file, py::handle chosen, py::handle start, py::handle count) {
  const py::module_ pandas = importPandas();
  const Description& about = file.description();
  std::vector<int> indices;
  if (chosen.is_none()) {
    for (const ChannelInfo& c : about.channels) indices.push_back(c.index);
  } else {
    if (PyUnicode_Check(chosen.ptr()) || !py::isinstance<py::iterable>(chosen))
      throw py::type_error("channels must be None or a list of positions (int) or names (str)");
    for (py::handle channel : chosen) indices.push_back(channelIndex(about, channel));
  }
  const Window window = windowOf(start, count, about.length);
  const auto channels = static_cast<py::ssize_t>(indices.size());
  const py::ssize_t n = window.count;

  const py::array index = gridNanoseconds(about, window.first, window.count);
  py::list columns;
  py::dict units;
  py::dict storage;
  for (int i : indices) {
    const ChannelInfo& c = about.channels[static_cast<std::size_t>(i)];
    const py::object column = c.name.empty() ? py::object(py::int_(c.number)) : text(c.name);
    columns.append(column);
    units[column] = text(c.unit);
    storage[column] = storedForm(about, c);
  }

  // One row per channel: transposed, it is the frame's column block as pandas stores it.
  py::array_t<double> values({channels, n});
  double* rows = values.mutable_data();
  for (py::ssize_t i = 0; i < channels; ++i) {
    const py::gil_scoped_release unlocked;
    file.read(indices[static_cast<std::size_t>(i)], window.first, window.count, rows + i * n,
              Undefined::nan);
  }
  const py::object times = pandas.attr("DatetimeIndex")(index, py::arg("name") = "time");
  py::object frame =
      pandas.attr("DataFrame")(values.attr("T"), py::arg("index") = times,
                               py::arg("columns") = columns, py::arg("copy") = false);
  frame.attr("attrs")["units"] = units;
  frame.attr("attrs")["vqr_encoding"] = storage;
  return frame;
}

}  // namespace vqrpy
