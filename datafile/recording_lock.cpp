#include "datafile/recording_lock.h"

#include "datafile/internal/lock_file.h"
#include "datafile/internal/staged_names.h"
#include "datafile/internal/system_calls.h"
#include "datafile/paths.h"

namespace {

system_calls::table& call() { return system_calls::calls(); }

// The lock file of base in a directory whose file-name limit is nameMax (-1: unknown,
// taken for none).
std::string lockPathOf(const std::string& base, long nameMax) {
  const std::string baseName = fs_path::name(base);
  const std::size_t limit = nameMax > 0 ? static_cast<std::size_t>(nameMax) : 0;
  const std::string name = staged_names::lockName(baseName, limit);
  return name.empty() ? name : base.substr(0, base.size() - baseName.size()) + name;
}

long nameLimitOf(int dir) { return dir >= 0 ? call().nameLimit(dir) : -1; }

}  // namespace

RecordingLock::RecordingLock(const std::string& base)
    : dirFd(call().openDirectory(fs_path::directory(base).c_str())),
      lock(std::make_unique<LockFile>()) {
  const long nameMax = nameLimitOf(dirFd);
  lockPath = lockPathOf(base, nameMax);
  // Without the limit the name may not be the one that the other writers take.
  if (lockPath.empty() || nameMax < 0) return;
  switch (lock->take(dirFd, fs_path::name(lockPath))) {
    case LockFile::Result::taken:
      state = Result::taken;
      break;
    case LockFile::Result::held:
      state = Result::held;
      break;
    case LockFile::Result::unmade:
    case LockFile::Result::refused:
    case LockFile::Result::vanished:  // gone again on every try
      state = Result::unmade;
      break;
  }
}

RecordingLock::~RecordingLock() {
  lock.reset();  // removed while the directory is still open
  if (dirFd >= 0) call().close(dirFd);
}

std::string lockFileOf(const std::string& base) {
  const int dir = call().openDirectory(fs_path::directory(base).c_str());
  const std::string path = lockPathOf(base, nameLimitOf(dir));
  if (dir >= 0) call().close(dir);
  return path;
}
