// vqr.to_one_second: the tool's conversion, called without any console output.
#ifndef VQR_PYTHON_CONVERT_H
#define VQR_PYTHON_CONVERT_H

#include <pybind11/pybind11.h>

namespace vqrpy {

void bindConvert(pybind11::module_& module);

}  // namespace vqrpy

#endif  // VQR_PYTHON_CONVERT_H
