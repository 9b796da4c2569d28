// vqr.open, vqr.DataFile and vqr.Channel.
#ifndef VQR_PYTHON_DATA_FILE_BINDING_H
#define VQR_PYTHON_DATA_FILE_BINDING_H

#include <pybind11/pybind11.h>

namespace vqrpy {

void bindDataFile(pybind11::module_& module);

}  // namespace vqrpy

#endif  // VQR_PYTHON_DATA_FILE_BINDING_H
