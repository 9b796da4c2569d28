#include "python/data_file.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <sstream>
#include <utility>

#include "cli/header_reason.h"
#include "datafile/sample_check.h"
#include "python/errors.h"

namespace py = pybind11;

namespace vqrpy {

namespace {

// Samples per library call: the block is still in cache when its undefined values are
// replaced, so the array is walked once from memory.
constexpr int readBlock = 1 << 15;

// The problem of a channel whose samples come from elsewhere is what its header shows.
ChannelInfo infoOf(const chan& c, int index, bool local) {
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
  info.problem =
      local ? vqr_check::sampleProblem(c) : vqr_check::faultReason(vqr_check::checkCode(c), c);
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
  describe();
  open = true;
}

DataFile::DataFile(const std::string& name, const std::string& header, py::object fetcher) {
  std::istringstream bytes(header);
  if (!file.open(name, bytes))
    failed("cannot open data file", file.File() + ivqr::ext, file.Status());
  fetch = std::move(fetcher);
  describe();
  open = true;
}

DataFile::~DataFile() = default;

void DataFile::describe() {
  about.header = file.File() + ivqr::ext;
  about.start = file.Date();
  about.sampling = file.Sampling();
  about.length = file.Length();
  about.site = file.Site();
  about.latitude = file.Latitude();
  about.longitude = file.Longitude();
  about.height = file.Height();
  about.comment = file.Comment();
  const bool local = !fetch;
  for (int i = 0; i < file.Channels(); ++i)
    about.channels.push_back(infoOf(*file.Chan(i), i, local));
  refusedStatus.assign(about.channels.size(), 0);
}

void DataFile::refuse(int index, int status, const std::string& reason) {
  const std::lock_guard<std::mutex> held(lock);
  const auto i = static_cast<std::size_t>(index);
  refusedStatus.at(i) = status;
  about.channels.at(i).problem = reason;
}

void DataFile::refused(const chan& c, int status, const std::string& reason) const {
  throw FileError(status, c.File(),
                  "cannot read channel " + std::to_string(c.Channel()) + " of " + about.header +
                      ": " + reason + " (status " + std::to_string(status) + ")");
}

void DataFile::readFetched(chan& c, int index, int first, int count, double* out,
                           Undefined undefined) {
  const vqr_check::SampleFault fault = vqr_check::checkCode(c);
  if (fault != vqr_check::SampleFault::none)
    refused(c, vqr_check::faultStatus(fault), vqr_check::faultReason(fault, c));
  const auto i = static_cast<std::size_t>(index);
  if (refusedStatus[i] != 0) refused(c, refusedStatus[i], about.channels[i].problem);
  const stored_window w = c.storedWindow(first, count);
  const double marker = undefined == Undefined::nan ? std::numeric_limits<double>::quiet_NaN()
                                                    : static_cast<double>(UNDEF::Undef);
  std::fill(out, out + w.before, marker);
  std::fill(out + w.before + w.inside, out + count, marker);
  if (w.inside == 0) return;
  // One request for the whole stored part of the window; the bytes are decoded without
  // the GIL, the buffer's view holding the object they lie in.
  Py_buffer view;
  {
    const py::gil_scoped_acquire held;
    const py::object data = fetch(index, w.at, w.bytes);
    if (PyObject_GetBuffer(data.ptr(), &view, PyBUF_SIMPLE) != 0) throw py::error_already_set();
    if (view.len != w.bytes) {
      const auto got = view.len;
      PyBuffer_Release(&view);
      refused(c, vqr_status::readFailed,
              "its sample file " + c.File() + " gave " + std::to_string(got) + " bytes for " +
                  std::to_string(w.bytes));
    }
  }
  const auto* bytes = static_cast<const unsigned char*>(view.buf);
  const auto size = static_cast<std::size_t>(chan::lSize[c.Code()]);
  double* values = out + w.before;
  const int inside = static_cast<int>(w.inside);
  for (int done = 0; done < inside; done += readBlock) {
    const int n = std::min(readBlock, inside - done);
    c.decode(n, bytes + static_cast<std::size_t>(done) * size, values + done);
    if (undefined == Undefined::nan) undefinedToNan(values + done, n);
  }
  const py::gil_scoped_acquire held;
  PyBuffer_Release(&view);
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
  if (fetch) {
    readFetched(c, index, first, count, out, undefined);
    return;
  }
  // Refused as the programs refuse it, also when the window misses the stored stretch.
  errno = 0;
  const vqr_check::SampleFault fault = vqr_check::checkSamples(c);
  if (fault != vqr_check::SampleFault::none) {
    const std::string reason =
        fault == vqr_check::SampleFault::unopenable && cli::openFileLimit(errno)
            ? cli::tooManyOpenFiles
            : vqr_check::faultReason(fault, c);
    refused(c, vqr_check::faultStatus(fault), reason);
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
