// Texts between the library (bytes in std::string) and Python (str). Header texts and file
// names need not be UTF-8: bytes that are not decode as lone surrogates and encode back to
// the same bytes, as os.fsdecode and os.fsencode do with names.
#ifndef VQR_PYTHON_TEXTS_H
#define VQR_PYTHON_TEXTS_H

#include <pybind11/pybind11.h>

#include <string>

namespace vqrpy {

pybind11::str text(const std::string& bytes);

// A str as header text; TypeError for anything else. what names the argument.
std::string headerText(pybind11::handle value, const std::string& what);

// headerText for a text to be written into a header: ValueError for a NUL character,
// which the library's texts and the system's file names end at.
std::string textToWrite(pybind11::handle value, const std::string& what);

// A file name from a str, bytes or os.PathLike; TypeError for anything else, ValueError
// for a NUL character (the system would take the name cut short at it).
std::string pathOf(pybind11::handle value, const std::string& what);

}  // namespace vqrpy

#endif  // VQR_PYTHON_TEXTS_H
