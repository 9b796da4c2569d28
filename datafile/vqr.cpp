// A data file opened for writing: creating, updating, channels, samples and closing.
#include "datafile/vqr.h"

#include <memory>
#include <sstream>

#include "datafile/whole_file.h"

vqr::vqr() = default;

// The result of this close is lost, so a caller who must know whether the header was written calls
// close first. After a failed close the channels are still there, and clear_chans drops them.
vqr::~vqr() {
  close(vqr_header::text);
  clear_chans();
}

bool vqr::closeCurrent() {
  if (status != vqr_status::closed) close(vqr_header::text);
  if (status == vqr_status::closed) return true;
  // The close failed (or the file was stuck in an error): its channels must not pass
  // on to the next file.
  clear_chans();
  return false;
}

// The old file is closed before file changes, because close builds the header's path from it. A
// failure of that close does not show in the result.
bool vqr::create(const std::string& base) {
  closeCurrent();
  mode = vqr_mode::create;
  ivqr::init();
  file = base;
  status = vqr_status::ok;
  return true;
}

// A source in an error state and a failed close of the previous file both end in badSource.
bool vqr::create(const std::string& base, const ivqr& source, bool withChannels) {
  const bool closed = closeCurrent();
  mode = vqr_mode::create;
  if (source.Status() <= 0 && closed)
    init(base, source, withChannels);
  else
    status = vqr_status::badSource;
  return status == vqr_status::ok;
}

bool vqr::create(const std::string& base, const std::string& sourceName, bool withChannels) {
  ivqr source;
  if (source.open(sourceName)) create(base, source, withChannels);
  return status == vqr_status::ok;
}

// The previous file's header is written before this one is read, so reopening the same name reads
// the header just written if that close succeeded.
bool vqr::open(const std::string& name) {
  closeCurrent();
  return openHeader(name, vqr_mode::update, vqr_status::compressedUpdate);
}

bool vqr::open(const std::string& name, std::istream& header) {
  closeCurrent();
  return readHeader(name, header, vqr_mode::update, vqr_status::compressedUpdate);
}

// With a positive status nothing is written, so a file in an error state keeps its old header. No
// line here sets closed itself: a true result rests on clear_chans doing so.
bool vqr::close(int type) {
  if (status > 0) return status == vqr_status::closed;
  if (type == vqr_header::text) {
    std::ostringstream header;
    wrs(header, vqr_header::text);
    // The header is composed in memory first, so a formatting failure leaves the file on disk
    // untouched. A false from replaceFile can also come after the rename, with the new header
    // already in place.
    if (header && replaceFile(file + ext, header.str()))
      clear_chans();
    else
      status = vqr_status::headerWriteFailed;  // the channels stay, their sample files open
  } else {
    status =
        type == vqr_header::compressed ? vqr_status::compressedHeader : vqr_status::unknownHeader;
  }
  return status == vqr_status::closed;
}

// A number already in use is an error of the whole file, kept in status, and not just of this
// call. The channel returned belongs to the file: remove deletes it.
chan* vqr::add(int number, int code, int offset) {
  if (status > 0) return nullptr;
  if (lchan(number) >= 0) {
    status = vqr_status::duplicateChannel;
    return nullptr;
  }
  return addChan(std::make_unique<chan>(file, number, code, offset, mode));
}

chan* vqr::add(const chan* source, int number) {
  if (status > 0) return nullptr;
  // With number -1 and a source channel 3, the copy becomes channel 3, and that number must be
  // free here.
  if (number < 0) number = source->Channel();
  if (lchan(number) >= 0) {
    status = vqr_status::duplicateChannel;
    return nullptr;
  }
  return addChan(std::make_unique<chan>(file, *source, mode, number));
}

bool vqr::remove(int number) {
  if (status > 0) return false;
  const int index = lchan(number);
  if (index < 0) {
    status = vqr_status::noChannelToRemove;
  } else {
    delete chans[static_cast<std::size_t>(index)];
    chans.erase(chans.begin() + index);
    // Channels behind the erased one move down a place: without the second of three, the third
    // goes from index 2 to 1. The index is therefore renewed before the next lookup.
    indexChans();
  }
  return status == vqr_status::ok;
}

int vqr::write(int number, int n, const double* values) {
  if (status > 0) return status;
  const int index = lchan(number);
  // The channel's result becomes the file's status, so a positive one makes later writes return it
  // at once without reaching any channel.
  status = index < 0 ? vqr_status::noChannel
                     : chans[static_cast<std::size_t>(index)]->write<double>(n, values);
  return status;
}

int vqr::rewrite(int number, int n, const double* values, int pos) {
  if (status > 0) return status;
  const int index = lchan(number);
  // As in write, an unknown number or a failing channel changes the status of the whole file.
  status = index < 0 ? vqr_status::noChannel
                     : chans[static_cast<std::size_t>(index)]->rewrite(n, values, pos);
  return status;
}
