#include "vqrcp/targets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>

#include "cli/failure.h"
#include "datafile/ivqr.h"
#include "datafile/paths.h"
#include "vqrcp/copy.h"

namespace vqrcp {

namespace {

// The descriptor of the target directory, closed at the end of the run; -1 where the
// name is no directory (a symlink to one is followed, as cp follows it).
class Directory {
 public:
  explicit Directory(const std::string& path)
      : fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    // A directory one may write but not read: the copies into it work all the same.
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  ~Directory() {
    if (fd >= 0) ::close(fd);
  }
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  int descriptor() const { return fd; }

 private:
  int fd;
};

// The path by which the files of the directory behind descriptor fd are reached: that of
// the descriptor in /proc, which leads to the directory opened whatever was renamed since;
// the directory's own path where /proc does not show that very directory.
std::string reachedBy(int fd, const std::string& path) {
  const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
  struct stat opened, shown;
  if (::fstat(fd, &opened) == 0 && ::stat(byDescriptor.c_str(), &shown) == 0 &&
      opened.st_dev == shown.st_dev && opened.st_ino == shown.st_ino)
    return byDescriptor;
  return path;
}

}  // namespace

std::string keptName(const std::string& input) {
  // As the library names a data file: without its header's extension, in any letter case.
  ivqr named;
  named.vqrfile(fs_path::name(input));
  return named.File();
}

int copyEach(const Options& options, std::ostream& err) {
  const Directory directory(options.output);
  if (directory.descriptor() < 0) {
    if (!options.intoDirectory) return copyRecording(options, err);
    return cli::Failure("vqrcp", err)("Not a directory : " + options.output);
  }
  std::string shown = options.output;
  if (shown.back() != '/') shown += '/';
  const std::string reached = reachedBy(directory.descriptor(), options.output) + '/';
  int status = 0;
  for (const std::string& input : options.inputs) {
    Options one = options;
    one.input = input;
    one.output = reached + keptName(input);
    one.shownOutput = shown + keptName(input);
    if (copyRecording(one, err) != 0) status = 1;
  }
  return status;
}

}  // namespace vqrcp
