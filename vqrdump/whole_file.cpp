#include "vqrdump/whole_file.h"

#include <sys/stat.h>

#include "datafile/paths.h"
#include "datafile/system_calls.h"

namespace vqrdump {

namespace {

// The directory whose entry the rename changes: "." for a plain name.
std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool writeWholeFile(const std::string& path, const std::string& bytes) {
  system_calls::table& call = system_calls::calls();
  // The permissions of a file being replaced are kept, as writing it in place would.
  struct stat old;
  const bool replacing = ::stat(path.c_str(), &old) == 0;
  std::string temporary = fittingName(path, ".tmpXXXXXX");
  const int fd = system_calls::createUnique(temporary, replacing ? 0600 : 0666);
  if (fd < 0) return false;
  if (replacing) (void)::fchmod(fd, old.st_mode & 07777);  // a file system without modes
  bool ok = system_calls::writeAll(fd, bytes) && call.fsync(fd) == 0;
  ok = call.close(fd) == 0 && ok;
  ok = ok && call.rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    call.unlink(temporary.c_str());
    return false;
  }
  return call.syncDirectory(directoryOf(path).c_str()) == 0;
}

}  // namespace vqrdump
