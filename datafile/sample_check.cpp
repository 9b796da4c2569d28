#include "datafile/sample_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "datafile/chan.h"
#include "datafile/internal/system_calls.h"

namespace vqr_check {

namespace {

system_calls::table& call() { return system_calls::calls(); }

// The kind of the file at path that cannot be opened: missing, or not a regular file
// (a socket cannot be opened at all), else only unopenable.
SampleFault unopenedFault(const std::string& path, int error) {
  if (error == ENOENT || error == ENOTDIR) return SampleFault::missing;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return SampleFault::notRegular;
  return SampleFault::unopenable;
}

// What a stored channel's opened sample file, of status st, lacks.
SampleFault storedFault(const struct stat& st, const chan& channel) {
  if (!S_ISREG(st.st_mode)) return SampleFault::notRegular;
  const std::int64_t needed =
      static_cast<std::int64_t>(channel.Samples()) * chan::lSize[channel.Code()];
  return static_cast<std::int64_t>(st.st_size) < needed ? SampleFault::tooShort : SampleFault::none;
}

}  // namespace

SampleFault checkCode(const chan& channel) {
  if (channel.Samples() <= 0) return SampleFault::none;
  const int code = channel.Code();
  if (code == vqr_code::txt) return SampleFault::noStoredForm;
  if (!vqr_code::stored(code)) return SampleFault::noCode;
  return SampleFault::none;
}

SampleFault checkSamples(const chan& channel) {
  const SampleFault fault = checkCode(channel);
  if (fault != SampleFault::none || channel.Samples() <= 0) return fault;
  const std::string& path = channel.File();
  int fd;
  do {
    fd = call().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return unopenedFault(path, errno);
  struct stat st;
  const bool known = call().fileStatus(fd, &st) == 0;
  call().close(fd);
  return known ? storedFault(st, channel) : SampleFault::unopenable;
}

SampleFault checkOpened(chan& channel) {
  const SampleFault fault = checkCode(channel);
  if (fault != SampleFault::none || channel.Samples() <= 0) return fault;
  struct stat st;
  if (!channel.OpenedFile(st)) {
    // Opened and closed before: its reopen is held to that first file anyway.
    if (channel.Status() != vqr_status::notOpened) return checkSamples(channel);
    channel.open();
    if (!channel.OpenedFile(st)) {
      // Only the words of the reason come from the name now; nothing is read by it.
      const SampleFault fault = checkSamples(channel);
      return fault == SampleFault::none ? SampleFault::unopenable : fault;
    }
  }
  return storedFault(st, channel);
}

std::string faultReason(SampleFault fault, const chan& channel) {
  const std::string file = "its sample file " + channel.File();
  switch (fault) {
    case SampleFault::none:
      break;
    case SampleFault::noStoredForm:
      return "its code txt has no stored form";
    case SampleFault::noCode:
      return "it has no sample code";
    case SampleFault::missing:
      return file + " is missing";
    case SampleFault::unopenable:
      return file + " cannot be opened";
    case SampleFault::notRegular:
      return file + " is not a regular file";
    case SampleFault::tooShort:
      return file + " is shorter than its header says";
  }
  return "";
}

int faultStatus(SampleFault fault) {
  switch (fault) {
    case SampleFault::none:
      break;
    case SampleFault::noStoredForm:
    case SampleFault::noCode:
      return vqr_status::noStoredForm;
    case SampleFault::missing:
    case SampleFault::unopenable:
    case SampleFault::notRegular:
      return vqr_status::sampleFileUnopened;
    case SampleFault::tooShort:
      return vqr_status::readFailed;
  }
  return vqr_status::ok;
}

std::string sampleProblem(const chan& channel) {
  return faultReason(checkSamples(channel), channel);
}

}  // namespace vqr_check
