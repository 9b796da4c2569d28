// Splitting a path into its directory part and its file-name part.
#include "datafile/paths.h"

#include <unistd.h>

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

std::string fittingName(const std::string& path, const std::string& suffix) {
  const std::size_t slash = path.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::string dir = start == 0 ? std::string(".") : path.substr(0, start);
  const long limit = ::pathconf(dir.c_str(), _PC_NAME_MAX);  // -1: none known
  std::string name = path;
  if (limit > static_cast<long>(suffix.size()) &&
      path.size() - start + suffix.size() > static_cast<std::size_t>(limit))
    name.resize(start + static_cast<std::size_t>(limit) - suffix.size());
  return name + suffix;
}
