// Splitting a path into its directory part and its file-name part.
#include "datafile/paths.h"

namespace {

// Position where the file-name part begins: after the last '/' or '\', not counting a
// drive prefix such as "C:".
std::string::size_type nameStart(const std::string& path) {
  const std::string::size_type start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  const std::string::size_type last = path.find_last_of("/\\");
  return last == std::string::npos || last < start ? start : last + 1;
}

}  // namespace

std::string common_errors::strfile(const std::string& path) { return path.substr(nameStart(path)); }

std::string common_errors::strpath(const std::string& path) {
  return path.substr(0, nameStart(path));
}
