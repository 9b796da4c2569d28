// The exceptions the module raises, and the one for what the library reports about a file.
#ifndef VQR_PYTHON_ERRORS_H
#define VQR_PYTHON_ERRORS_H

#include <pybind11/pybind11.h>

#include <stdexcept>
#include <string>

namespace vqrpy {

// A failure the library reported about a file, raised in Python as vqr.Error (an OSError)
// with the library's status and the file's path. Safe to throw without the GIL.
class FileError : public std::runtime_error {
 public:
  FileError(int status, std::string path, const std::string& what);
  int status() const { return code; }
  const std::string& path() const { return file; }

 private:
  int code;
  std::string file;
};

// Throws a FileError for status about path: "doing path: REASON (status N)", the reason
// in the library's words (vqr_status::reason), or the programs' "too many open files"
// where error (errno after the failed call) is a limit on open files.
[[noreturn]] void failed(const std::string& doing, const std::string& path, int status,
                         int error = 0);

// Adds vqr.Error to the module and translates FileError into it.
void registerErrors(pybind11::module_& module);

}  // namespace vqrpy

#endif  // VQR_PYTHON_ERRORS_H
