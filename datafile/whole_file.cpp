/*
 * Replaces a file by way of a temporary one in the same directory. The steps share one descriptor
 * of that directory, so they stay in it even if its path is renamed meanwhile.
 */
#include "datafile/whole_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "datafile/internal/staged_names.h"
#include "datafile/internal/system_calls.h"
#include "datafile/internal/temporary_file.h"
#include "datafile/paths.h"

namespace {

// The directory's descriptor, closed at the end; it is only read, so its close loses
// nothing.
class Directory {
 public:
  explicit Directory(const std::string& path)
      : fd(system_calls::calls().openDirectory(path.c_str())) {}
  ~Directory() {
    if (fd >= 0) ::close(fd);
  }
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  const int fd;
};

}  // namespace

bool replaceFile(const std::string& path, const std::string& bytes) {
  system_calls::table& call = system_calls::calls();
  const Directory dir(fs_path::directory(path));
  if (dir.fd < 0) return false;
  const std::string name = fs_path::name(path);
  const long nameMax = call.nameLimit(dir.fd);
  if (nameMax < 0) return false;
  const std::string pattern =
      staged_names::temporaryPattern(name, "", static_cast<std::size_t>(nameMax));
  struct stat old;
  bool replacing = false;
  // Only a regular file hands on its owner and mode. A symlink is itself replaced, as if the file
  // were new.
  if (call.statusAt(dir.fd, name.c_str(), &old) == 0)
    replacing = S_ISREG(old.st_mode);
  else if (errno != ENOENT)
    return false;
  // Declared after dir, so its destructor, which may remove the temporary file, runs while the
  // directory's descriptor is still open.
  TemporaryFile file(dir.fd, name);
  if (!writeReplacement(file, pattern, bytes, replacing ? &old : nullptr) || !file.place())
    return false;
  return call.syncDirectoryAt(dir.fd) == 0;
}
