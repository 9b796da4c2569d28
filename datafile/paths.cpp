// Splitting a path by the format's rules and by the file system's.
#include "datafile/paths.h"

#include <unistd.h>

namespace {

// Position where the file-name part begins by the format's rules: after the last '/' or
// '\', not counting a drive prefix such as "C:".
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

bool common_errors::climbs(const std::string& path, std::string::size_type from) {
  std::string::size_type start = from;
  while (start <= path.size()) {
    std::string::size_type end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

namespace fs_path {

std::string directory(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace fs_path

std::string fittingName(const std::string& path, const std::string& suffix) {
  const std::string base = fs_path::name(path);
  const long limit = ::pathconf(fs_path::directory(path).c_str(), _PC_NAME_MAX);  // -1: none known
  std::string name = path;
  if (limit > static_cast<long>(suffix.size()) &&
      base.size() + suffix.size() > static_cast<std::size_t>(limit))
    name.resize(path.size() - base.size() + static_cast<std::size_t>(limit) - suffix.size());
  return name + suffix;
}
