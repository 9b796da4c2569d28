/*
 * Turns Python arguments into checked C++ integers before they are used as positions. windowOf and
 * channelIndex both go through indexOf for numbers, which rejects bools, asks the object for its
 * index and fits that into 64 bits; their range checks then come before the casts to int. Failures
 * leave as pybind11 exceptions, so a returned value has passed its checks.
 */
#include "python/arguments.h"

#include <string>

#include "python/texts.h"

namespace py = pybind11;

namespace vqrpy {

bool isBool(py::handle value) {
  if (PyBool_Check(value.ptr())) return true;
  // A plain int is settled here, without importing numpy.
  if (PyLong_CheckExact(value.ptr())) return false;
  return py::isinstance(value, py::module_::import("numpy").attr("bool_"));
}

long long indexOf(py::handle value, const char* what) {
  // A bool has __index__, but True is no position: start=True would read from 1.
  if (isBool(value)) throw py::type_error(std::string(what) + " must be an integer, not bool");
  if (!PyIndex_Check(value.ptr()))
    throw py::type_error(std::string(what) + " must be an integer, not " +
                         std::string(py::str(py::type::of(value).attr("__name__"))));
  const auto number = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!number) throw py::error_already_set();
  int overflow = 0;
  const long long result = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
  // The value -1 is also valid, so only a set Python error makes it a failure; an overflow returns
  // -1 with no error set and is caught by the next check.
  if (result == -1 && PyErr_Occurred()) throw py::error_already_set();
  if (overflow != 0) throw py::index_error(std::string(what) + " is out of range");
  return result;
}

Window windowOf(py::handle start, py::handle count, int length) {
  const long long first = indexOf(start, "start");
  if (first < 0 || first > length)
    throw py::index_error("start " + std::to_string(first) + " outside the grid [0, " +
                          std::to_string(length) + "]");
  // With length 10 and start 4, a count of None gives 6; start 10 is allowed and leaves an empty
  // window. Comparing with what is left avoids a sum that could overflow.
  const long long left = length - first;
  const long long n = count.is_none() ? left : indexOf(count, "count");
  if (n < 0 || n > left)
    throw py::index_error("count " + std::to_string(n) + " from start " + std::to_string(first) +
                          " outside the grid of length " + std::to_string(length));
  return {static_cast<int>(first), static_cast<int>(n)};
}

int channelIndex(const Description& about, py::handle channel) {
  const auto channels = static_cast<long long>(about.channels.size());
  if (PyUnicode_Check(channel.ptr())) {
    const std::string name = headerText(channel, "a channel name");
    int found = -1;
    for (const ChannelInfo& c : about.channels) {
      if (c.name != name) continue;
      // The search runs on after a match, so that a second channel of the same name is refused,
      // not passed over.
      if (found >= 0)
        throw py::key_error("ambiguous channel name " + std::string(py::repr(channel)) +
                            ": several channels carry it");
      found = c.index;
    }
    if (found < 0) throw py::key_error("no channel named " + std::string(py::repr(channel)));
    return found;
  }
  if (isBool(channel) || !PyIndex_Check(channel.ptr()))
    throw py::type_error("a channel is chosen by position (int) or name (str)");
  const long long index = indexOf(channel, "channel");
  if (index < 0 || index >= channels)
    throw py::index_error("channel " + std::to_string(index) + " outside [0, " +
                          std::to_string(channels) + ")");
  return static_cast<int>(index);
}

}  // namespace vqrpy
