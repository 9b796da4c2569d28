// vqr.write: a new data file from arrays, through the library's writer.
#ifndef VQR_PYTHON_WRITE_H
#define VQR_PYTHON_WRITE_H

#include <pybind11/pybind11.h>

namespace vqrpy {

void bindWrite(pybind11::module_& module);

}  // namespace vqrpy

#endif  // VQR_PYTHON_WRITE_H
