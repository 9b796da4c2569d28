/*
 * Carries library failures into Python. C++ code throws a FileError, which holds no Python object
 * and so needs no GIL; at the binding's edge a translator turns it into vqr.Error with status and
 * path set. registerErrors must run first, since it creates that type.
 */
#include "python/errors.h"

#include <utility>

#include "cli/header_reason.h"
#include "datafile/codes.h"
#include "python/texts.h"

namespace py = pybind11;

namespace vqrpy {

namespace {

// The module lives as long as the interpreter: its exception type is never released.
PyObject* errorType = nullptr;

constexpr const char* errorDoc =
    R"(A failure the library reported about a data file: it cannot be opened, its header is
invalid, a sample file is missing, short or unreadable, a write or the header fails,
or the file was used after close().

A subclass of OSError. Attributes: status (int, the library's status code), path
(str, the file concerned) and the message naming the file.)";

}  // namespace

FileError::FileError(int status, std::string path, const std::string& what)
    : std::runtime_error(what), code(status), file(std::move(path)) {}

void failed(const std::string& doing, const std::string& path, int status, int error) {
  // A limit on open files takes the place of the status's reason in the text only; the status
  // itself is still reported unchanged.
  const std::string reason =
      cli::openFileLimit(error) ? cli::tooManyOpenFiles : vqr_status::reason(status);
  throw FileError(status, path,
                  doing + " " + path + ": " + reason + " (status " + std::to_string(status) + ")");
}

void registerErrors(py::module_& module) {
  errorType = PyErr_NewExceptionWithDoc("vqr.Error", errorDoc, PyExc_OSError, nullptr);
  if (errorType == nullptr) throw py::error_already_set();
  module.add_object("Error", py::handle(errorType));
  // pybind11 takes the translator as a plain function pointer, so the lambda captures nothing and
  // finds the type through errorType. Exceptions other than FileError leave it uncaught and pass
  // to the next translator.
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const FileError& e) {
      // The message names the path, whose bytes need not be UTF-8 any more than the path's.
      py::object error = py::reinterpret_borrow<py::object>(errorType)(text(e.what()));
      const py::str path = text(e.path());
      error.attr("status") = e.status();
      error.attr("path") = path;
      PyErr_SetObject(errorType, error.ptr());
    }
  });
}

}  // namespace vqrpy
