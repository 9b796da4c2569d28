#include "vqredit/recording_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "datafile/staged_output.h"

namespace vqredit {

RecordingLock::RecordingLock(const std::string& base) : lockPath(lockFileOf(base)) {
  if (lockPath.empty()) return;
  // A writer that ends removes its lock file; one that opened it just before then holds
  // a file no longer named, and tries the new one.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Read-only is enough for flock, and works on a lock file that another user made;
    // never waiting, so that a FIFO under the name cannot hold the run.
    const int opened =
        ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (opened < 0) return;
    struct stat kind;
    if (::fstat(opened, &kind) != 0 || !S_ISREG(kind.st_mode)) {
      ::close(opened);
      return;
    }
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
