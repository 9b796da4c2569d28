// The library's system calls, and the steps built on them.
#include "datafile/internal/system_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>

namespace system_calls {

namespace {

int openPath(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

// Without O_NONBLOCK, opening a FIFO that has no writer would hang here. Symlinks are followed,
// unlike in the calls below that pass O_NOFOLLOW.
int openFileToLink(const char* path) { return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC); }

// The O_PATH descriptor of the fallback serves the *at calls but cannot be read or synced, which
// is why syncDirectoryDescriptor lets EBADF pass.
int openDirectoryAt(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0 || errno != EACCES) return fd;
  // A directory one may write but not read: the calls relative to it work all the same.
  return ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// O_EXCL makes a taken name, even a dangling symlink, fail with EEXIST; tryNames relies on that to
// go on to another name.
int createFileAt(int dir, const char* name, mode_t mode) {
  return ::openat(dir, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

// Whether /proc/self/fd gives names to unnamed files; looked at once.
bool procFd() {
  static const bool there = ::access("/proc/self/fd", X_OK) == 0;
  return there;
}

int createUnnamedAt(int dir, mode_t mode) {
  if (!procFd()) {
    // The errno that open gives where a file system has no O_TMPFILE, so both cases look alike to
    // the caller.
    errno = EOPNOTSUPP;
    return -1;
  }
  // O_EXCL must stay out: together with O_TMPFILE it would forbid giving the file a name later, as
  // linkUnnamedAt does.
  return ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

int linkUnnamedAt(int fd, int dir, const char* name) {
  // Linking with AT_EMPTY_PATH needs a privilege; the /proc link does not.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  // The /proc entry is itself a symlink, so AT_SYMLINK_FOLLOW is needed to link the open file
  // behind it. An existing name is never replaced: the call fails with EEXIST.
  return ::linkat(AT_FDCWD, self.c_str(), dir, name, AT_SYMLINK_FOLLOW);
}

int openLockAt(int dir, const char* name, bool create) {
  const int made = create ? O_CREAT | O_EXCL : 0;
  // With create the name must be new, without it the name must exist. Reading is enough, since
  // flock needs no write access.
  return ::openat(dir, name, O_RDONLY | made | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
}

int statusOfName(int dir, const char* name, struct stat* status) {
  return ::fstatat(dir, name, status, AT_SYMLINK_NOFOLLOW);
}

int statusThroughName(int dir, const char* name, struct stat* status) {
  return ::fstatat(dir, name, status, 0);
}

// A file already at the new name is replaced in one step, so a caller that wants to keep it must
// move it aside first.
int renameAtNames(int dir, const char* from, const char* to) {
  return ::renameat(dir, from, dir, to);
}

int unlinkAtName(int dir, const char* name) { return ::unlinkat(dir, name, 0); }

int listNames(int dir, std::vector<std::string>* names) {
  // A fresh open rather than a dup, which would share its read position with dir; closedir then
  // closes this descriptor and dir stays open.
  const int own = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) return -1;
  DIR* entries = ::fdopendir(own);
  if (entries == nullptr) {
    ::close(own);
    return -1;
  }
  names->clear();
  while (const dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  ::closedir(entries);
  return 0;
}

long nameLimitOf(int dir) {
  errno = 0;  // -1 with errno unchanged: no limit
  const long limit = ::fpathconf(dir, _PC_NAME_MAX);
  // Gives 0 for no limit, -1 for an error and otherwise the longest name in bytes.
  return limit < 0 && errno == 0 ? 0 : limit;
}

int syncDirectoryDescriptor(int dir) {
  int result = ::fsync(dir);
  // EBADF: a directory opened only to be used (O_PATH); nothing to sync with.
  if (result != 0 && (errno == EINVAL || errno == EROFS || errno == ENOTSUP || errno == EBADF))
    result = 0;
  return result;
}

ssize_t readBytes(int fd, void* bytes, std::size_t size) { return ::read(fd, bytes, size); }

ssize_t readBytesAt(int fd, void* bytes, std::size_t size, off_t offset) {
  return ::pread(fd, bytes, size, offset);
}

ssize_t writeBytes(int fd, const void* bytes, std::size_t size) { return ::write(fd, bytes, size); }

ssize_t writeBytesAt(int fd, const void* bytes, std::size_t size, off_t offset) {
  return ::pwrite(fd, bytes, size, offset);
}

ssize_t copyBytes(int from, off_t* fromOffset, int to, off_t* toOffset, std::size_t size) {
  return ::copy_file_range(from, fromOffset, to, toOffset, size, 0);
}

// KEEP_SIZE reserves the blocks but leaves the file's length alone, so it grows only as data is
// written.
int reserveBytes(int fd, off_t bytes) { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, bytes); }

int truncateFile(int fd, off_t size) { return ::ftruncate(fd, size); }

int syncFile(int fd) { return ::fsync(fd); }

int syncFileData(int fd) { return ::fdatasync(fd); }

// Only starts the write-out and promises nothing about durability; that takes syncFileData or
// syncFile.
int startWriteBack(int fd, off_t offset, off_t bytes) {
  return ::sync_file_range(fd, offset, bytes, SYNC_FILE_RANGE_WRITE);
}

int statusOf(int fd, struct stat* status) { return ::fstat(fd, status); }

int changeFileMode(int fd, mode_t mode) { return ::fchmod(fd, mode); }

// A lock held elsewhere gives -1 with EWOULDBLOCK at once. The lock belongs to the open file and
// goes when its last descriptor is closed.
int lockFile(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB); }

int closeFile(int fd) { return ::close(fd); }

// Every entry by its name: there is no order to get wrong.
table systemCalls() {
  table t;
  t.open = openPath;
  t.openToLink = openFileToLink;
  t.openDirectory = openDirectoryAt;
  t.createAt = createFileAt;
  t.createUnnamed = createUnnamedAt;
  t.linkUnnamed = linkUnnamedAt;
  t.openLock = openLockAt;
  t.statusAt = statusOfName;
  t.statusThroughAt = statusThroughName;
  t.renameAt = renameAtNames;
  t.unlinkAt = unlinkAtName;
  t.listDirectory = listNames;
  t.nameLimit = nameLimitOf;
  t.syncDirectoryAt = syncDirectoryDescriptor;
  t.read = readBytes;
  t.pread = readBytesAt;
  t.write = writeBytes;
  t.pwrite = writeBytesAt;
  t.copyFileRange = copyBytes;
  t.reserve = reserveBytes;
  t.truncate = truncateFile;
  t.fsync = syncFile;
  t.fdatasync = syncFileData;
  t.syncFileRange = startWriteBack;
  t.fileStatus = statusOf;
  t.changeMode = changeFileMode;
  t.lock = lockFile;
  t.close = closeFile;
  return t;
}

}  // namespace

const table& systemTable() {
  static const table own = systemCalls();
  return own;
}

// A changeable copy of systemTable(), shared by the whole process: writeAll and the unique-name
// functions call through it, so an entry replaced here takes effect there.
table& calls() {
  static table current = systemTable();
  return current;
}

// A write may take only part: if 4 of 10 bytes go out, the next turn offers the other 6. Empty
// bytes succeed without a call; after false, a part may already be in the file.
bool writeAll(int fd, const std::string& bytes) {
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = calls().write(fd, next, left);
    if (written < 0) {
      // EINTR means that nothing was written, so next and left still hold.
      if (errno == EINTR) continue;
      return false;
    }
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

namespace {

// Fills the last six characters of pattern with letters and digits until make(pattern)
// does not fail with EEXIST (as mkstemp does); make's result, or -1.
template <class Make>
int tryNames(std::string& pattern, Make make) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::atomic<std::uint64_t> made{0};
  if (pattern.size() < 6) return -1;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // Nanoseconds stay below 2^30, so the seconds start just above them. The counter sets apart
  // calls made by several threads in the same instant.
  std::uint64_t seed = static_cast<std::uint64_t>(now.tv_nsec) ^
                       (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                       (static_cast<std::uint64_t>(::getpid()) << 48) ^ (made++ << 20);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;  // one LCG step
    // The low bits of such a generator repeat after short periods, so 16 are dropped; the 48 left
    // are ample for 62^6 names, under 2^36.
    std::uint64_t bits = seed >> 16;
    // Writes bits in base 62, lowest digit first: 125 gives 1, then 2, then zeros, so "bcaaaa".
    for (std::size_t i = pattern.size() - 6; i < pattern.size(); ++i, bits /= 62)
      pattern[i] = letters[bits % 62];
    const int result = make(pattern.c_str());
    // Only a taken name is worth another try; any other failure returns with its errno intact.
    if (result >= 0 || errno != EEXIST) return result;
  }
  return -1;
}

}  // namespace

// On success pattern holds the name that was made and the result is its open descriptor, which the
// caller must close.
int createUniqueAt(int dir, std::string& pattern, mode_t permissions) {
  return tryNames(pattern, [dir, permissions](const char* name) {
    return calls().createAt(dir, name, permissions);
  });
}

// Returns 0 rather than a descriptor: fd stays open and now has the name left in pattern.
int linkUnique(int fd, int dir, std::string& pattern) {
  return tryNames(pattern,
                  [fd, dir](const char* name) { return calls().linkUnnamed(fd, dir, name); });
}

}  // namespace system_calls
