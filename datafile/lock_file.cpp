#include "datafile/internal/lock_file.h"

#include <cerrno>

#include "datafile/internal/system_calls.h"

namespace {

system_calls::table& call() { return system_calls::calls(); }

}  // namespace

LockFile::Result LockFile::take(int directory, const std::string& lockName, const Usable& usable) {
  release();
  // A writer that ends removes its lock file; one that opened it just before then holds
  // a file no longer named, and tries the new one.
  for (int attempt = 0; attempt < 3; ++attempt) {
    bool made = true;
    int opened = call().openLock(directory, lockName.c_str(), true);
    if (opened < 0 && errno == EEXIST) {
      made = false;
      opened = call().openLock(directory, lockName.c_str(), false);
      if (opened < 0 && errno == ENOENT) continue;  // gone meanwhile
    }
    if (opened < 0) return Result::unmade;
    struct stat found;
    if (call().fileStatus(opened, &found) != 0) {
      call().close(opened);
      return Result::unmade;  // a lock file made here stays: whose is it now?
    }
    const FileId foundId{found.st_dev, found.st_ino};
    Result why = Result::taken;
    if (!S_ISREG(found.st_mode))
      why = Result::unmade;
    else if (usable && !usable(found))
      why = Result::refused;
    else if (call().lock(opened) != 0)
      why = errno == EWOULDBLOCK ? Result::held : Result::unmade;
    if (why != Result::taken) {
      if (made) removeIfHolds(directory, lockName, foundId);
      call().close(opened);
      return why;
    }
    if (holdsFile(directory, lockName, foundId)) {
      dir = directory;
      name = lockName;
      fd = opened;
      id = foundId;
      return Result::taken;
    }
    call().close(opened);
  }
  return Result::vanished;
}

void LockFile::release() {
  if (fd < 0) return;
  // Removed while still held, so that a writer that opened it meanwhile finds it gone.
  removeIfHolds(dir, name, id);
  call().close(fd);
  fd = -1;
}
