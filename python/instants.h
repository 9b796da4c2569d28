// Instants and intervals between the library (DT::date, DT::time: microseconds, dates
// counted from 1 March of the year 0) and numpy (datetime64[us] counted from 1970-01-01,
// timedelta64[us]).
#ifndef VQR_PYTHON_INSTANTS_H
#define VQR_PYTHON_INSTANTS_H

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>

#include "datetime/datetime.h"

namespace vqrpy {

// numpy's "not a time".
inline constexpr std::int64_t notATime = INT64_MIN;

// The instant of grid index k, start + k * sampling, when it is a defined instant (a
// count from 0 that fits 64 bits); k may be -1 (one step before the start).
std::optional<std::int64_t> gridInstant(DT::date start, DT::time sampling, long long k);

// The datetime64[us] count of a defined library count, or notATime.
std::int64_t unixMicroseconds(std::optional<std::int64_t> count);

pybind11::object datetime64(std::optional<std::int64_t> count);
pybind11::object timedelta64(std::int64_t microseconds);

// A numpy.datetime64 or datetime.datetime (an aware one is taken in UTC) as a defined
// library date; TypeError for other types, ValueError for NaT and instants before the
// library's day 0.
DT::date dateOf(pybind11::handle value, const char* what);

// A numpy.timedelta64, datetime.timedelta or a number of seconds as an interval, rounded
// to the microsecond; TypeError for other types, ValueError for NaT and what does not fit.
DT::time intervalOf(pybind11::handle value, const char* what);

// intervalOf for a sampling: ValueError unless it is positive.
DT::time samplingOf(pybind11::handle value, const char* what);

}  // namespace vqrpy

#endif  // VQR_PYTHON_INSTANTS_H
