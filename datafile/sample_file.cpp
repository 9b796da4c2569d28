// A channel's sample file descriptor: opening it safely and moving blocks of bytes.
#include "datafile/internal/sample_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "datafile/internal/system_calls.h"

namespace vqr_io {

namespace {

system_calls::table& call() { return system_calls::calls(); }

int flagsOf(SampleFile::Access access) {
  constexpr int always = O_NONBLOCK | O_CLOEXEC;
  switch (access) {
    case SampleFile::Access::read:
      return O_RDONLY | always;
    case SampleFile::Access::update:
      return O_RDWR | always;
    case SampleFile::Access::create:
      break;
  }
  return O_RDWR | O_CREAT | O_TRUNC | always;
}

}  // namespace

bool SampleFile::open(const std::string& path, Access access) {
  close();
  int opened;
  do {
    opened = call().open(path.c_str(), flagsOf(access), 0666);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return false;
  // Samples are read from a regular file alone; a character device (/dev/null, /dev/full)
  // may take writes, never blocking, as it did when sample files were streams.
  struct stat st;
  const bool usable = call().fileStatus(opened, &st) == 0 &&
                      (S_ISREG(st.st_mode) || (access != Access::read && S_ISCHR(st.st_mode)));
  if (!usable) {
    call().close(opened);
    return false;
  }
  fd = opened;
  owned = true;
  return true;
}

void SampleFile::borrow(int descriptor) {
  close();
  fd = descriptor;
  owned = false;
  unstarted = 0;
}

void SampleFile::wrote(std::size_t bytes) const {
  // Large enough that the kernel writes whole runs of blocks, small enough that the final
  // sync finds little left to write.
  constexpr std::uint64_t writeBackBlock = std::uint64_t(8) << 20;
  unstarted += bytes;
  if (owned || unstarted < writeBackBlock) return;
  unstarted = 0;
  (void)call().syncFileRange(fd, 0, 0);  // only a head start: a failure loses nothing
}

bool SampleFile::close() {
  if (fd < 0) return true;
  const bool closed = !owned || call().close(fd) == 0;
  fd = -1;
  owned = false;
  return closed;
}

std::size_t SampleFile::readAt(void* bytes, std::size_t size, std::int64_t offset) const {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = call().pread(fd, static_cast<char*>(bytes) + done, size - done,
                                     static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

bool SampleFile::writeAt(const void* bytes, std::size_t size, std::int64_t offset) const {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = call().pwrite(fd, static_cast<const char*>(bytes) + done, size - done,
                                      static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  wrote(size);
  return true;
}

bool SampleFile::copyFrom(const SampleFile& from, std::int64_t fromOffset, std::size_t size,
                          std::int64_t offset) const {
  off_t in = static_cast<off_t>(fromOffset);
  off_t out = static_cast<off_t>(offset);
  std::size_t left = size;
  while (left > 0) {
    const ssize_t copied = call().copyFileRange(from.fd, &in, fd, &out, left);
    if (copied > 0) {
      left -= static_cast<std::size_t>(copied);
      wrote(static_cast<std::size_t>(copied));
      continue;
    }
    if (copied == 0) return false;  // from ends before size bytes
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != EOPNOTSUPP && errno != ENOSYS) return false;
    break;  // the rest by reads and writes
  }
  // The rest read from the source, where the kernel's copy stopped, and written here.
  constexpr std::size_t block = std::size_t(1) << 20;
  std::vector<unsigned char> bytes(std::min(left, block));
  while (left > 0) {
    const std::size_t n = std::min(left, block);
    if (from.readAt(bytes.data(), n, in) != n || !writeAt(bytes.data(), n, out)) return false;
    in += static_cast<off_t>(n);
    out += static_cast<off_t>(n);
    left -= n;
  }
  return true;
}

bool SampleFile::status(struct stat& st) const {
  return fd >= 0 && call().fileStatus(fd, &st) == 0;
}

bool SampleFile::truncate() const {
  int result;
  do {
    result = call().truncate(fd, 0);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

}  // namespace vqr_io
