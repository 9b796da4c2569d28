#include "copying/sample_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "datafile/chan.h"

namespace copying {

bool holdsStoredSamples(const chan& channel, std::string& problem) {
  if (!vqr_code::stored(channel.Code())) {
    problem = channel.Code() == vqr_code::txt ? "its code txt has no stored form"
                                              : "it has no sample code";
    return false;
  }
  const std::string& file = channel.File();
  // O_NONBLOCK: a FIFO under the name must not hold the run before fstat tells.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    problem = "its sample file " + file + (errno == ENOENT ? " is missing" : " cannot be opened");
    return false;
  }
  struct stat st;
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  if (!regular) {
    problem = "its sample file " + file + " is not a regular file";
    return false;
  }
  if (st.st_size < static_cast<off_t>(channel.Samples()) * chan::lSize[channel.Code()]) {
    problem = "its sample file " + file + " is shorter than its header says";
    return false;
  }
  return true;
}

}  // namespace copying
