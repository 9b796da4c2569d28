#include "datafile/internal/header_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "datafile/internal/system_calls.h"

namespace {

system_calls::table& call() { return system_calls::calls(); }

int openRegular(const std::string& path) {
  const int fd = call().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) return -1;
  struct stat st;
  if (call().fileStatus(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    call().close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

HeaderFile::HeaderFile(const std::string& path)
    : fd(openRegular(path)), buffer(fd), stream(&buffer) {}

HeaderFile::~HeaderFile() {
  if (fd >= 0) call().close(fd);
}

HeaderFile::Buffer::int_type HeaderFile::Buffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (fd < 0) return traits_type::eof();
  ssize_t got;
  do {
    got = call().read(fd, block, sizeof block);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return traits_type::eof();
  setg(block, block, block + got);
  return traits_type::to_int_type(block[0]);
}
