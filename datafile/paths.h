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

// path + suffix, with the last component of path shortened where the whole would pass the
// directory's file-name limit: the names of temporary and lock files beside a file whose
// own name may use the whole limit. Two such names made from long paths can coincide.
std::string fittingName(const std::string& path, const std::string& suffix);

#endif  // VQR_DATAFILE_PATHS_H
