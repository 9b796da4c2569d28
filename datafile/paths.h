// The two sets of rules that split a path into a directory part and a file-name part.
// Each set lives here and nowhere else; which one applies depends on who reads the name.
//
// The format's rules (common_errors): for the names a header's "file" keys hold. Headers
// travel between systems, so "/" and "\" both end a directory and a drive prefix ("C:")
// is never part of a file name. They decide what the [info] "file" key says and is
// checked against, the directory a [channel] "file" value is read below, and what the
// writer puts in both:
//
//   common_errors::strpath("/data/rec") + common_errors::strfile("/data/rec")
//   // "/data/" + "rec"; "a\b" gives "a\" + "b", "C:rec" gives "C:" + "rec"
//
// The file system's rules (fs_path): for every name handed to a system call. Here only
// "/" separates: "a\b" is one file named "a\b" in the current directory. They decide the
// directory whose descriptor a writer holds and syncs, the names of locks and temporary
// files beside a file, and the names compared with an input's files.
//
//   fs_path::directory("/data/rec") + "/" + fs_path::name("/data/rec")  // "/data", "rec"
//   fs_path::directory("a\\b"), fs_path::name("a\\b")                   // ".", "a\b"
//
// The two agree on every path without "\" and without a drive prefix. On one with them,
// the files land where the file system puts them, and the header names them by the
// format's rules, which lead back to the same files: the header "a\b.vqr" (in ".") says
// file{b}, and its sample file "a\b.1" file{b.1} below the format's directory "a\".
#ifndef VQR_DATAFILE_PATHS_H
#define VQR_DATAFILE_PATHS_H

#include <string>

// The format's rules: both helpers skip a drive prefix and split after the last '/' or '\'.
struct common_errors {
  // "/data/rec" -> "rec"; "dir/" -> "".
  static std::string strfile(const std::string& path);
  // "/data/rec" -> "/data/"; "rec" -> "".
  static std::string strpath(const std::string& path);
  // Whether path from position from on has a segment that is exactly "..", by either
  // separator: a header's "file" value that could lead out of the header's directory on
  // any system.
  static bool climbs(const std::string& path, std::string::size_type from);
};

// The file system's rules: '/' alone separates.
namespace fs_path {
// The directory part up to the last '/': "." when there is none, "/" for "/x".
std::string directory(const std::string& path);
// The part after the last '/' (the whole path when there is none).
std::string name(const std::string& path);
}  // namespace fs_path

// path + suffix, with the file-name part of path (by the file system's rules) shortened
// where the whole would pass its directory's file-name limit: the name of a lock file
// beside a file whose own name may use the whole limit. Two such names made from long
// paths can coincide.
std::string fittingName(const std::string& path, const std::string& suffix);

#endif  // VQR_DATAFILE_PATHS_H
