// The system calls of file replacement, and the two steps built on them.
#include "datafile/system_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace system_calls {

namespace {

int createFile(const char* path, mode_t mode) {
  return ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

ssize_t writeBytes(int fd, const void* bytes, std::size_t size) { return ::write(fd, bytes, size); }

int syncFile(int fd) { return ::fsync(fd); }

int closeFile(int fd) { return ::close(fd); }

int renameFile(const char* from, const char* to) { return std::rename(from, to); }

int unlinkFile(const char* path) { return ::unlink(path); }

int syncDirectoryEntries(const char* dir) {
  const int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;  // a directory one may write but not read: nothing to sync with
  int result = ::fsync(fd);
  if (result != 0 && (errno == EINVAL || errno == EROFS || errno == ENOTSUP)) result = 0;
  ::close(fd);
  return result;
}

}  // namespace

const table& systemTable() {
  static const table own{createFile, writeBytes,          syncFile, closeFile, renameFile,
                         unlinkFile, syncDirectoryEntries};
  return own;
}

table& calls() {
  static table current = systemTable();
  return current;
}

bool writeAll(int fd, const std::string& bytes) {
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = calls().write(fd, next, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

int createUnique(std::string& pattern, mode_t permissions) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::atomic<std::uint64_t> made{0};
  if (pattern.size() < 6) return -1;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t seed = static_cast<std::uint64_t>(now.tv_nsec) ^
                       (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                       (static_cast<std::uint64_t>(::getpid()) << 48) ^ (made++ << 20);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;  // one LCG step
    std::uint64_t bits = seed >> 16;
    for (std::size_t i = pattern.size() - 6; i < pattern.size(); ++i, bits /= 62)
      pattern[i] = letters[bits % 62];
    const int fd = calls().create(pattern.c_str(), permissions);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace system_calls
