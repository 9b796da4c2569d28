#include "tool/input_checks.h"

#include <sys/stat.h>

#include <cstdint>

#include "datafile/vqr.h"

bool holdsItsSamples(const chan& channel) {
  if (channel.Samples() <= 0) return true;  // nothing stored: the file is never opened
  const int code = channel.Code();
  if (!vqr_code::stored(code)) return true;  // no stored form: the read reports it
  struct stat status;
  if (::stat(channel.File().c_str(), &status) != 0) return false;
  // Only a regular file has a length to check before the samples are read while the
  // output is written; a FIFO, a socket or a terminal would block the read (or never end
  // it), and a directory or a device would fail only then.
  if (!S_ISREG(status.st_mode)) return false;
  const std::uint64_t needed =
      static_cast<std::uint64_t>(channel.Samples()) * static_cast<std::uint64_t>(chan::lSize[code]);
  return static_cast<std::uint64_t>(status.st_size) >= needed;
}
