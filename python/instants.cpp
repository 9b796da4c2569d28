/*
 * Converts instants and intervals between the library's microsecond counts and Python values.
 * Outward, unixMicroseconds shifts a count to the 1970 epoch before numpy wraps it. Inward, dateOf
 * and intervalOf choose a branch by the value's type, reduce it to a 64-bit microsecond count and
 * check that before building the library's value; samplingOf adds a sign check.
 */
#include "python/instants.h"

#include <cmath>
#include <string>

#include "datafile/grid.h"

namespace py = pybind11;

namespace vqrpy {

std::optional<std::int64_t> gridInstant(DT::date start, DT::time sampling, long long k) {
  DT::date at;
  if (!vqr_grid::instant(start, sampling, k, at)) return std::nullopt;
  return at.count();
}

// A count from 0 up to INT64_MAX less the epoch's positive count never reaches notATime.
std::int64_t unixMicroseconds(std::optional<std::int64_t> count) {
  return count ? *count - DT::unixEpoch : notATime;
}

// A missing count becomes NaT, since numpy reads INT64_MIN that way.
py::object datetime64(std::optional<std::int64_t> count) {
  return py::module_::import("numpy").attr("datetime64")(unixMicroseconds(count), "us");
}

py::object timedelta64(std::int64_t microseconds) {
  return py::module_::import("numpy").attr("timedelta64")(microseconds, "us");
}

namespace {

// A Python int that must fit 64 bits; ValueError when it does not.
std::int64_t int64Of(const py::object& number, const char* what) {
  int overflow = 0;
  // Overflow returns -1 with the flag set and no Python error, so a genuine -1 passes both checks.
  const long long value = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
  if (value == -1 && PyErr_Occurred()) throw py::error_already_set();
  if (overflow != 0) throw py::value_error(std::string(what) + " is out of range");
  return value;
}

// The first astype brings any unit to microseconds (one day gives 86400000000), the second exposes
// the raw count. NaT comes out as INT64_MIN, which callers compare with notATime.
std::int64_t microsecondCount(const py::object& numpyValue, const char* unitType,
                              const char* what) {
  const py::object us = numpyValue.attr("astype")(unitType);
  return int64Of(py::int_(us.attr("astype")("int64")), what);
}

}  // namespace

DT::date dateOf(py::handle value, const char* what) {
  const py::module_ numpy = py::module_::import("numpy");
  const py::module_ datetime = py::module_::import("datetime");
  std::int64_t us = 0;
  if (py::isinstance(value, numpy.attr("datetime64"))) {
    us = microsecondCount(py::reinterpret_borrow<py::object>(value), "datetime64[us]", what);
  } else if (py::isinstance(value, datetime.attr("datetime"))) {
    py::object naive = py::reinterpret_borrow<py::object>(value);
    // Python refuses to subtract a naive datetime from an aware one, so an aware value moves to
    // UTC and drops its zone: 12:00+02:00 becomes 10:00.
    if (!naive.attr("utcoffset")().is_none()) {
      naive = naive.attr("astimezone")(datetime.attr("timezone").attr("utc"));
      naive = naive.attr("replace")(py::arg("tzinfo") = py::none());
    }
    const py::object epoch = datetime.attr("datetime")(1970, 1, 1);
    const py::object step = datetime.attr("timedelta")(py::arg("microseconds") = 1);
    // Floor division of timedeltas gives an exact int, with no rounding through float seconds.
    us = int64Of((naive - epoch).attr("__floordiv__")(step), what);
  } else {
    throw py::type_error(std::string(what) + " must be a numpy.datetime64 or a datetime.datetime");
  }
  // Tested before the range, where NaT's INT64_MIN would be reported as too early.
  if (us == notATime) throw py::value_error(std::string(what) + " is NaT");
  if (us < -DT::unixEpoch)
    throw py::value_error(std::string(what) +
                          " lies before 0000-03-01, the first instant a data file holds");
  return DT::date(static_cast<long long>(us + DT::unixEpoch));
}

DT::time intervalOf(py::handle value, const char* what) {
  const py::module_ numpy = py::module_::import("numpy");
  const py::module_ datetime = py::module_::import("datetime");
  std::int64_t us = 0;
  // Tested before plain numbers, because numpy.timedelta64 is itself a subclass of numpy.number.
  if (py::isinstance(value, numpy.attr("timedelta64"))) {
    us = microsecondCount(py::reinterpret_borrow<py::object>(value), "timedelta64[us]", what);
    if (us == notATime) throw py::value_error(std::string(what) + " is NaT");
  } else if (py::isinstance(value, datetime.attr("timedelta"))) {
    const py::object step = datetime.attr("timedelta")(py::arg("microseconds") = 1);
    // A timedelta can reach about 8.6e19 microseconds, beyond 64 bits, which int64Of turns into
    // ValueError.
    us = int64Of(value.attr("__floordiv__")(step), what);
  } else if (!PyBool_Check(value.ptr()) &&
             (PyLong_Check(value.ptr()) || PyFloat_Check(value.ptr()) ||
              py::isinstance(value, numpy.attr("number")))) {
    const double seconds = py::float_(py::reinterpret_borrow<py::object>(value));
    const double rounded = std::round(seconds * 1e6);
    // Negated so that NaN, which fails every comparison, is refused too; the bound lies just below
    // 2^63, keeping the cast defined.
    if (!(std::fabs(rounded) < 9.2e18))
      throw py::value_error(std::string(what) + " is not a finite number of seconds in range");
    us = static_cast<std::int64_t>(rounded);
  } else {
    throw py::type_error(std::string(what) +
                         " must be a numpy.timedelta64, a datetime.timedelta or seconds");
  }
  return DT::time(static_cast<long long>(us));
}

DT::time samplingOf(py::handle value, const char* what) {
  const DT::time step = intervalOf(value, what);
  // Checked after rounding, so 0.0000004 seconds, which rounds to 0, is refused.
  if (static_cast<long long>(step) <= 0)
    throw py::value_error(std::string(what) + " must be positive");
  return step;
}

}  // namespace vqrpy
