#include "tool/input_checks.h"

#include <sys/stat.h>

#include <cstdint>
#include <set>
#include <utility>

#include "datafile/vqr.h"

namespace {

using FileId = std::pair<dev_t, ino_t>;

bool fileId(const std::string& path, FileId& id) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return false;
  id = {status.st_dev, status.st_ino};
  return true;
}

}  // namespace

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

bool overwritesInput(const ivqr& input, const std::string& outputBase, int channels) {
  std::set<FileId> inputFiles;
  FileId id;
  if (fileId(input.File() + ivqr::ext, id)) inputFiles.insert(id);
  for (int i = 0; i < input.Channels(); ++i) {
    const chan* channel = input.Chan(i);
    if (channel != nullptr && fileId(channel->File(), id)) inputFiles.insert(id);
  }
  // An output file that does not exist yet cannot be an input file.
  if (fileId(outputBase + ivqr::ext, id) && inputFiles.count(id) != 0) return true;
  for (int number = 1; number <= channels; ++number) {
    if (fileId(outputBase + "." + std::to_string(number), id) && inputFiles.count(id) != 0) {
      return true;
    }
  }
  return false;
}
