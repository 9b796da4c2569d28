#include "python/errors.h"

#include <utility>

#include "python/texts.h"

namespace py = pybind11;

namespace vqrpy {

namespace {

// The module lives as long as the interpreter: its exception type is never released.
PyObject* errorType = nullptr;

constexpr const char* errorDoc =
    "A failure the library reported about a data file: it cannot be opened, its header is\n"
    "invalid, a sample file is missing, short or unreadable, a write or the header fails,\n"
    "or the file was used after close().\n\n"
    "A subclass of OSError. Attributes: status (int, the library's status code), path\n"
    "(str, the file concerned) and the message naming the file.";

}  // namespace

FileError::FileError(int status, std::string path, const std::string& what)
    : std::runtime_error(what), code(status), file(std::move(path)) {}

std::string statusText(int status) {
  switch (status) {
    case 1: return "the file is closed";
    case 2: return "no channel with that number";
    case 3: return "the header file cannot be opened";
    case 4: return "the header file is shorter than its magic";
    case 5: return "the header is compressed, which cannot be read";
    case 6: return "not a VQR header (unknown magic)";
    case 7: return "a compressed header cannot be opened for update";
    case 9: return "the sample file cannot be opened";
    case 11: return "the channel's code has no stored samples";
    case 12: return "the sample file cannot be read (shorter than its header says, or a read error)";
    case 14: return "the sample file cannot be written";
    case 17: return "the header file cannot be written";
    case 18: return "the header text is invalid";
    case 19: return "the header's file key does not match the header's name";
    case 20: return "the sampling interval is zero";
    default: return "the library reports a failure";
  }
}

void failed(const std::string& doing, const std::string& path, int status) {
  throw FileError(status, path,
                  doing + " " + path + ": " + statusText(status) + " (status " +
                      std::to_string(status) + ")");
}

void registerErrors(py::module_& module) {
  errorType = PyErr_NewExceptionWithDoc("vqr.Error", errorDoc, PyExc_OSError, nullptr);
  if (errorType == nullptr) throw py::error_already_set();
  module.add_object("Error", py::handle(errorType));
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const FileError& e) {
      py::object error = py::reinterpret_borrow<py::object>(errorType)(e.what());
      const py::str path = text(e.path());
      error.attr("status") = e.status();
      error.attr("path") = path;
      PyErr_SetObject(errorType, error.ptr());
    }
  });
}

}  // namespace vqrpy
