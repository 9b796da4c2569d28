// One channel: its description, its place on the time grid and its sample file.
#include "datafile/chan.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "datafile/paths.h"
#include "datafile/undef.h"

// The converters live with the code tables; this file only places them on the grid.
extern template int chan::Rea<double, unsigned int>(int, double*);
extern template int chan::Rea<double, float>(int, double*);
extern template int chan::Wri<double, unsigned int>(int, const double*);
extern template int chan::Wri<double, float>(int, const double*);

namespace {

// Grid arithmetic runs in 64 bits; results are grid indices again.
int toGrid(std::int64_t value) { return static_cast<int>(value); }

}  // namespace

chan::chan(const std::string& path, int number, int code, int offset, int mode) : mode(mode) {
  init();
  this->offset = offset;
  channel = number;
  this->code = code;
  file = path + "." + std::to_string(number);
  dirSize = file.size();
  status = vqr_status::notOpened;
}

chan::chan(const std::string& path, const chan& source, int mode, int number) : mode(mode) {
  init();
  description() = source.Description();
  offset = 0;  // no samples yet
  length = 0;
  channel = number >= 0 ? number : source.channel;
  file = path + "." + std::to_string(channel);
  dirSize = file.size();
  status = vqr_status::notOpened;
}

// The sample file closes itself; every write went to the file when it was made.
chan::~chan() = default;

void chan::init() {
  description() = channel_description{};
  file.clear();
  dirSize = 0;
  status = vqr_status::reset;
  rpos = 0;
  wpos = 0;
}

std::streamoff chan::byteOf(int pos) const {
  return (static_cast<std::streamoff>(pos) - offset) * lSize[code];
}

stored_window chan::storedWindow(int first, int count) const {
  stored_window w;
  const std::int64_t begin = first;
  const std::int64_t end = begin + std::max(count, 0);
  const std::int64_t from = std::max<std::int64_t>(begin, offset);
  const std::int64_t to = std::min<std::int64_t>(end, std::int64_t(offset) + length);
  w.before = std::clamp<std::int64_t>(std::int64_t(offset) - begin, 0, end - begin);
  w.inside = std::max<std::int64_t>(to - from, 0);
  w.after = end - begin - w.before - w.inside;
  if (w.inside > 0 && vqr_code::stored(code)) {
    w.at = (from - offset) * lSize[code];
    w.bytes = w.inside * lSize[code];
  }
  return w;
}

bool chan::leavesDir() const {
  return mode == vqr_mode::update && common_errors::climbs(file, dirSize);
}

bool chan::openFile(vqr_io::SampleFile::Access access) {
  if (stagedFd >= 0) {
    if (closed) return false;  // a staged file is never opened by its name
    sample.borrow(stagedFd);
    return true;
  }
  return sample.open(file, access);
}

int chan::open() {
  using Access = vqr_io::SampleFile::Access;
  if (status != vqr_status::notOpened) return status = vqr_status::openedTwice;
  if (mode < vqr_mode::read || mode > vqr_mode::create || leavesDir())
    return status = vqr_status::sampleFileUnopened;
  const Access access = mode == vqr_mode::read     ? Access::read
                        : mode == vqr_mode::update ? Access::update
                                                   : Access::create;
  bool opened = openFile(access);
  if (!opened && mode == vqr_mode::update) {
    // An update creates the sample files that are missing.
    mode = vqr_mode::create;
    opened = openFile(Access::create);
  }
  if (!opened) return status = vqr_status::sampleFileUnopened;
  struct stat st;
  firstKnown = stagedFd < 0 && OpenedFile(st);
  if (firstKnown) firstFile = {st.st_dev, st.st_ino};
  rpos = 0;
  wpos = 0;
  return status = vqr_status::ok;
}

bool chan::OpenedFile(struct stat& st) const { return sample.status(st); }

int chan::closeFile() {
  if (!sample.isOpen()) return status;
  const bool flushed = sample.close();
  closed = true;
  if (!flushed && status <= 0) status = vqr_status::writeFailed;
  return status;
}

int chan::reopen() {
  if (!closed || status > 0) return 0;
  // Never the create set: reopening must keep the samples written before.
  const bool opened = openFile(mode == vqr_mode::read ? vqr_io::SampleFile::Access::read
                                                      : vqr_io::SampleFile::Access::update);
  closed = false;
  if (!opened) return status = vqr_status::sampleFileUnopened;
  // Another file under the name since the first open (a swap after a check) is not read.
  struct stat st;
  if (firstKnown && (!OpenedFile(st) || std::make_pair(st.st_dev, st.st_ino) != firstFile)) {
    sample.close();
    return status = vqr_status::sampleFileUnopened;
  }
  return 0;
}

template <class T>
int chan::rea(int n, T* buffer) {
  if (!vqr_code::stored(code)) return status = vqr_status::noStoredForm;
  at = byteOf(rpos);
  return code == vqr_code::f4 ? Rea<T, float>(n, buffer) : Rea<T, unsigned int>(n, buffer);
}

template <class T>
int chan::wri(int n, const T* values) {
  if (!vqr_code::stored(code)) return status = vqr_status::noStoredForm;
  at = byteOf(wpos);
  return code == vqr_code::f4 ? Wri<T, float>(n, values) : Wri<T, unsigned int>(n, values);
}

template <class T>
int chan::read(int n, T* buffer, int pos) {
  if (status > 0 || reopen() > 0) return status;
  if (status == vqr_status::notOpened) {
    // A channel without samples reads as undefined and never opens its file.
    if (length > 0) open();
    rpos = 0;
  }
  if (pos >= 0) rpos = pos;
  const T undefined = static_cast<T>(static_cast<double>(UNDEF::Undef));
  std::int64_t at = 0;
  std::int64_t left = n;

  const std::int64_t before = std::min<std::int64_t>(std::int64_t(offset) - rpos, left);
  if (before > 0) {
    std::fill(buffer + at, buffer + at + before, undefined);
    rpos = toGrid(rpos + before);
    at += before;
    left -= before;
  }
  const std::int64_t inside = std::min<std::int64_t>(std::int64_t(offset) + length - rpos, left);
  if (inside > 0) {
    if (status <= 0) rea(static_cast<int>(inside), buffer + at);
    rpos = toGrid(rpos + inside);
    at += inside;
    left -= inside;
  }
  if (left > 0) {
    std::fill(buffer + at, buffer + at + left, undefined);
    rpos = toGrid(rpos + left);
  }
  return status;
}

template <class T>
int chan::write(int n, const T* values) {
  if (status > 0 || n <= 0 || reopen() > 0) return status;
  if (status == vqr_status::notOpened) open();
  wpos = toGrid(std::int64_t(offset) + length);
  if (status <= 0) wri(n, values);
  if (status == vqr_status::ok) length = toGrid(std::int64_t(length) + n);
  return status;
}

int chan::writeEncoded(int n, const unsigned char* bytes) {
  if (status > 0 || n <= 0 || reopen() > 0) return status;
  if (status == vqr_status::notOpened) open();
  if (status > 0) return status;
  if (!vqr_code::stored(code)) return status = vqr_status::noStoredForm;
  wpos = toGrid(std::int64_t(offset) + length);
  const std::size_t size = static_cast<std::size_t>(n) * static_cast<std::size_t>(lSize[code]);
  status = sample.writeAt(bytes, size, byteOf(wpos)) ? vqr_status::ok : vqr_status::writeFailed;
  if (status == vqr_status::ok) length = toGrid(std::int64_t(length) + n);
  return status;
}

int chan::copyStored(chan& source, int first, int n) {
  if (status > 0 || n <= 0 || reopen() > 0) return status;
  if (status == vqr_status::notOpened) open();
  if (status > 0) return status;
  if (!vqr_code::stored(code) || source.code != code) return status = vqr_status::noStoredForm;
  // The source is opened as its own read would open it.
  if (source.status == vqr_status::notOpened) source.open();
  if (source.status > 0 || source.reopen() > 0 || first < 0 ||
      std::int64_t(first) + n > source.length)
    return status = vqr_status::readFailed;
  wpos = toGrid(std::int64_t(offset) + length);
  const std::int64_t size = lSize[code];
  const bool copied = sample.copyFrom(
      source.sample, first * size, static_cast<std::size_t>(std::int64_t(n) * size), byteOf(wpos));
  // A copy that stopped short cannot tell which side failed: the source is checked
  // again for the bytes it must hold.
  if (!copied) {
    unsigned char probe;
    const std::int64_t last = (std::int64_t(first) + n) * size - 1;
    return status = source.sample.readAt(&probe, 1, last) == 1 ? vqr_status::writeFailed
                                                               : vqr_status::readFailed;
  }
  length = toGrid(std::int64_t(length) + n);
  return status = vqr_status::ok;
}

int chan::FilePermissions() {
  if (status == vqr_status::notOpened) open();
  if (status > 0 || reopen() > 0) return -1;
  struct stat st;
  return OpenedFile(st) ? static_cast<int>(st.st_mode & 0777) : -1;
}

bool chan::adopt(int n) {
  if (status != vqr_status::notOpened || length != 0 || n < 0 || !vqr_code::stored(code) ||
      std::int64_t(offset) + n > INT_MAX)
    return false;
  length = n;
  return true;
}

int chan::rewrite(int n, const double* values, int pos) {
  if (status > 0 || reopen() > 0) return status;
  wpos = pos;
  // Values before the first stored sample have no place in the file.
  const std::int64_t skip = std::min<std::int64_t>(std::int64_t(offset) - pos, n);
  const bool dropped = skip > 0;
  if (dropped) {
    wpos = toGrid(wpos + skip);
    n = toGrid(n - skip);
    values += skip;
  }
  if (n > 0) {
    if (status == vqr_status::notOpened) {
      const int saved = wpos;  // opening rewinds wpos
      open();
      wpos = saved;
      if (status > 0) return status;
    }
    // The file has no holes: a gap after the stored end is filled with markers.
    const std::int64_t end = std::int64_t(offset) + length;
    const std::int64_t gap = wpos - end;
    if (gap > 0) {
      const int saved = wpos;
      wpos = toGrid(end);
      wri(static_cast<int>(gap));
      wpos = saved;
    }
    if (status <= 0) wri(n, values);
    wpos = toGrid(std::int64_t(wpos) + n);
    // A failed write stores nothing reliable, so length stays where it was.
    if (status <= 0 && std::int64_t(wpos) - offset > length)
      length = toGrid(std::int64_t(wpos) - offset);
  }
  if (dropped && status == vqr_status::ok) status = vqr_status::valuesDropped;
  return status;
}

int chan::errase(int newOffset) {
  if (mode == vqr_mode::read) return status = vqr_status::readOnly;
  offset = newOffset;
  length = 0;
  rpos = 0;
  wpos = 0;
  // Refused like open(): a header's ".." must not make an update truncate a foreign file.
  if (leavesDir()) {
    sample.close();
    closed = false;
    return status = vqr_status::sampleFileUnopened;
  }
  mode = vqr_mode::create;
  // A staged file is emptied through its descriptor (gone once closeFile let go of it);
  // any other is opened again, emptied.
  const bool emptied =
      stagedFd >= 0
          ? (sample.isOpen() || openFile(vqr_io::SampleFile::Access::create)) && sample.truncate()
          : openFile(vqr_io::SampleFile::Access::create);
  if (!emptied) return status = vqr_status::sampleFileUnopened;
  closed = false;
  return status = vqr_status::ok;
}

std::unique_ptr<chan> chan::reader() {
  if (mode != vqr_mode::read || status > 0 || reopen() > 0) return nullptr;
  if (status == vqr_status::notOpened && length > 0 && open() > 0) return nullptr;
  auto twin = std::make_unique<chan>(file, *this, mode, channel);
  twin->offset = offset;
  twin->length = length;
  twin->file = file;
  twin->dirSize = dirSize;
  // Borrowed like a staged file: pread at the twin's own positions, never a name opened.
  // A channel without samples has no file, and its twin never opens one either.
  twin->stagedFd = sample.descriptor();
  return twin;
}

template int chan::read<double>(int, double*, int);
template int chan::write<double>(int, const double*);
