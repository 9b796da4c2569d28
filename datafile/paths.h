// File-name part and directory part of a path, as the header's "file" keys use them.
//
//   common_errors::strpath("/data/rec.vqr") + common_errors::strfile("/data/rec.vqr")
//   // "/data/" + "rec.vqr"
#ifndef VQR_DATAFILE_PATHS_H
#define VQR_DATAFILE_PATHS_H

#include <string>

// Both helpers skip a drive prefix ("C:") and split after the last '/' or '\'.
struct common_errors {
  // "/data/rec" -> "rec"; "dir/" -> "".
  static std::string strfile(const std::string& path);
  // "/data/rec" -> "/data/"; "rec" -> "".
  static std::string strpath(const std::string& path);
};

#endif  // VQR_DATAFILE_PATHS_H
