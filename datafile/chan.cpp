// One channel: its description, its place on the time grid and its sample file.
#include "datafile/chan.h"

#include <algorithm>
#include <cstdint>

#include "datafile/undef.h"

// The converters live with the code tables; this file only places them on the grid.
extern template int chan::Rea<double, unsigned int>(int, double*);
extern template int chan::Rea<double, float>(int, double*);
extern template int chan::Wri<double, unsigned int>(int, const double*);
extern template int chan::Wri<double, float>(int, const double*);

namespace {

// Whether path from position from on has a segment that is exactly "..".
bool hasParentSegment(const std::string& path, std::string::size_type from) {
  std::string::size_type start = from;
  while (start <= path.size()) {
    std::string::size_type end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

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
  code = source.code;
  scale = source.scale;
  sensitivity = source.sensitivity;
  base = source.base;
  delay = source.delay;
  rotation = source.rotation;
  name = source.name;
  unit = source.unit;
  comment = source.comment;
  channel = number >= 0 ? number : source.channel;
  file = path + "." + std::to_string(channel);
  dirSize = file.size();
  status = vqr_status::notOpened;
}

// The stream closes itself; buffered samples reach the disk then at the latest.
chan::~chan() = default;

void chan::init() {
  file.clear();
  dirSize = 0;
  code = -1;  // unset: no sample code
  offset = 0;
  length = 0;
  scale = 1.0;
  sensitivity = 1.0;
  base = 0.0;
  delay = DT::time(0);
  channel = -1;
  name.clear();
  unit.clear();
  rotation = 0.0;
  comment.clear();
  status = vqr_status::reset;
  rpos = 0;
  wpos = 0;
}

std::streamoff chan::byteOf(int pos) const {
  return (static_cast<std::streamoff>(pos) - offset) * lSize[code];
}

bool chan::leavesDir() const { return mode == vqr_mode::update && hasParentSegment(file, dirSize); }

int chan::open() {
  if (status != vqr_status::notOpened) return status = vqr_status::openedTwice;
  if (mode < vqr_mode::read || mode > vqr_mode::create || leavesDir())
    return status = vqr_status::sampleFileUnopened;
  stream.open(openedFile(), opm[mode]);
  if (stream.fail() && mode == vqr_mode::update) {
    // An update creates the sample files that are missing.
    stream.close();
    stream.clear();
    mode = vqr_mode::create;
    stream.open(openedFile(), opm[mode]);
  }
  if (!stream.good()) {
    stream.clear();
    return status = vqr_status::sampleFileUnopened;
  }
  rpos = 0;
  wpos = 0;
  return status = vqr_status::ok;
}

int chan::closeFile() {
  if (!stream.is_open()) return status;
  stream.flush();
  const bool flushed = !stream.fail();
  stream.close();
  stream.clear();
  closed = true;
  if (!flushed && status <= 0) status = vqr_status::writeFailed;
  return status;
}

int chan::reopen() {
  if (!closed || status > 0) return 0;
  closed = false;
  // Never the create set: reopening must keep the samples written before.
  stream.open(openedFile(), mode == vqr_mode::read ? opm[vqr_mode::read] : opm[vqr_mode::update]);
  if (!stream.good()) {
    stream.clear();
    return status = vqr_status::sampleFileUnopened;
  }
  return 0;
}

template <class T>
int chan::rea(int n, T* buffer) {
  if (!vqr_code::stored(code)) return status = vqr_status::noStoredForm;
  if (!stream.seekg(byteOf(rpos))) return status = vqr_status::readFailed;
  return code == vqr_code::f4 ? Rea<T, float>(n, buffer) : Rea<T, unsigned int>(n, buffer);
}

template <class T>
int chan::wri(int n, const T* values) {
  if (!vqr_code::stored(code)) return status = vqr_status::noStoredForm;
  if (stream.seekp(byteOf(wpos))) {
    if (code == vqr_code::f4)
      Wri<T, float>(n, values);
    else
      Wri<T, unsigned int>(n, values);
  }
  // Flushed here so that a failing write shows in this call's status.
  stream.flush();
  return status = stream ? vqr_status::ok : vqr_status::writeFailed;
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
  if (stream.seekp(byteOf(wpos)))
    stream.write(reinterpret_cast<const char*>(bytes), std::streamsize(n) * lSize[code]);
  stream.flush();
  status = stream ? vqr_status::ok : vqr_status::writeFailed;
  if (status == vqr_status::ok) length = toGrid(std::int64_t(length) + n);
  return status;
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
  stream.close();
  stream.clear();
  closed = false;
  // Refused like open(): a header's ".." must not make an update truncate a foreign file.
  if (leavesDir()) return status = vqr_status::sampleFileUnopened;
  mode = vqr_mode::create;
  stream.open(openedFile(), opm[mode]);
  if (!stream.good()) {
    stream.clear();
    return status = vqr_status::sampleFileUnopened;
  }
  return status = vqr_status::ok;
}

template int chan::read<double>(int, double*, int);
template int chan::write<double>(int, const double*);
