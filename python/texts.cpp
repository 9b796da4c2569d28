/*
 * Carries header texts and file names between byte strings and Python str, reporting bad types and
 * NUL characters as Python exceptions.
 */
#include "python/texts.h"

namespace py = pybind11;

namespace vqrpy {

py::str text(const std::string& bytes) {
  // An undecodable byte such as 0xFF becomes the lone surrogate U+DCFF instead of an error.
  PyObject* decoded =
      PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
  if (decoded == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(decoded);
}

std::string headerText(py::handle value, const std::string& what) {
  if (!PyUnicode_Check(value.ptr())) throw py::type_error(what + " must be a str");
  PyObject* encoded = PyUnicode_AsEncodedString(value.ptr(), "utf-8", "surrogateescape");
  // Surrogates outside U+DC80 to U+DCFF stand for no byte and raise UnicodeEncodeError here.
  if (encoded == nullptr) throw py::error_already_set();
  const auto bytes = py::reinterpret_steal<py::bytes>(encoded);
  return bytes.cast<std::string>();
}

std::string textToWrite(py::handle value, const std::string& what) {
  std::string bytes = headerText(value, what);
  // NUL is valid UTF-8, so headerText lets it through.
  if (bytes.find('\0') != std::string::npos)
    throw py::value_error(what + " must not contain a NUL character");
  return bytes;
}

std::string pathOf(py::handle value, const std::string& what) {
  const bool pathLike = PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr()) ||
                        py::hasattr(value, "__fspath__");
  if (!pathLike) throw py::type_error(what + " must be a str, bytes or os.PathLike");
  // Names take the file system's encoding, which need not be the UTF-8 of header texts; fsencode
  // also resolves os.PathLike objects.
  const py::object encoded = py::module_::import("os").attr("fsencode")(value);
  std::string path = encoded.cast<std::string>();
  if (path.find('\0') != std::string::npos)
    throw py::value_error(what + " must not contain a NUL character");
  return path;
}

}  // namespace vqrpy
