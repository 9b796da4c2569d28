#include "python/data_file.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "cli/header_reason.h"
#include "datafile/sample_check.h"
#include "python/errors.h"

namespace vqrpy {

namespace {

// Samples per library call: the block is still in cache when its undefined values are
// replaced, so the array is walked once from memory.
constexpr int readBlock = 1 << 15;

ChannelInfo infoOf(const chan& c, int index) {
  ChannelInfo info;
  info.index = index;
  info.number = c.Channel();
  info.name = c.Name();
  info.unit = c.Unit();
  info.code = c.Code() >= 0 && c.Code() < chan::codes ? chan::cod[c.Code()] : "";
  info.scale = c.Scale();
  info.sensitivity = c.Sensitivity();
  info.base = c.Base();
  info.rotation = c.Rotation();
  info.delay = static_cast<long long>(c.Delay());
  info.comment = c.Comment();
  info.offset = c.Offset();
  info.length = c.Samples();
  info.file = c.File();
  info.problem = vqr_check::sampleProblem(c);
  return info;
}

// Where the library handed out its undefined value, NaN.
void undefinedToNan(double* values, int n) {
  const double undefined = static_cast<double>(UNDEF::Undef);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int i = 0; i < n; ++i) values[i] = values[i] == undefined ? nan : values[i];
}

}  // namespace

DataFile::DataFile(const std::string& name) {
  errno = 0;
  if (!file.open(name))
    failed("cannot open data file", file.File() + ivqr::ext, file.Status(), errno);
  about.header = file.File() + ivqr::ext;
  about.start = file.Date();
  about.sampling = file.Sampling();
  about.length = file.Length();
  about.site = file.Site();
  about.latitude = file.Latitude();
  about.longitude = file.Longitude();
  about.height = file.Height();
  about.comment = file.Comment();
  for (int i = 0; i < file.Channels(); ++i) about.channels.push_back(infoOf(*file.Chan(i), i));
  open = true;
}

void DataFile::checkOpen() const {
  if (!open) failed("cannot use data file", about.header, vqr_status::closed);
}

const Description& DataFile::description() const {
  checkOpen();
  return about;
}

void DataFile::close() {
  const std::lock_guard<std::mutex> held(lock);
  open = false;
  file.close();
}

void DataFile::read(int index, int first, int count, double* out, Undefined undefined) {
  const std::lock_guard<std::mutex> held(lock);
  checkOpen();
  chan& c = *file.Chan(index);
  // Refused as the programs refuse it, also when the window misses the stored stretch.
  errno = 0;
  const vqr_check::SampleFault fault = vqr_check::checkSamples(c);
  if (fault != vqr_check::SampleFault::none) {
    const int status = vqr_check::faultStatus(fault);
    const std::string reason =
        fault == vqr_check::SampleFault::unopenable && cli::openFileLimit(errno)
            ? cli::tooManyOpenFiles
            : vqr_check::faultReason(fault, c);
    throw FileError(status, c.File(),
                    "cannot read channel " + std::to_string(c.Channel()) + " of " + about.header +
                        ": " + reason + " (status " + std::to_string(status) + ")");
  }
  for (int done = 0; done < count; done += readBlock) {
    const int n = std::min(readBlock, count - done);
    errno = 0;
    const int status = c.read<double>(n, out + done, first + done);
    if (status > 0)
      failed("cannot read channel " + std::to_string(c.Channel()) + " from", c.File(), status,
             errno);
    if (undefined == Undefined::nan) undefinedToNan(out + done, n);
  }
  // Done with the channel for now: its next read opens the sample file again, so that
  // reading every channel of a file holds one sample file open at a time.
  c.closeFile();
}

}  // namespace vqrpy
