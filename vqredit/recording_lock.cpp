#include "vqredit/recording_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "datafile/ivqr.h"
#include "datafile/paths.h"

namespace vqredit {

RecordingLock::RecordingLock(const std::string& base)
    : lockPath(fittingName(base + ivqr::ext, ".lock")) {
  // A writer that ends removes its lock file; one that opened it just before then holds
  // a file no longer named, and tries the new one.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Read-only is enough for flock, and works on a lock file that another user made.
    const int opened = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (opened < 0) return;
    if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) state = Result::held;
      ::close(opened);
      return;
    }
    struct stat held, named;
    if (::fstat(opened, &held) == 0 && ::lstat(lockPath.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      fd = opened;
      state = Result::taken;
      return;
    }
    ::close(opened);
  }
}

RecordingLock::~RecordingLock() {
  if (fd < 0) return;
  ::unlink(lockPath.c_str());
  ::close(fd);
}

}  // namespace vqredit
