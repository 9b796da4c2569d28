// A data file opened for reading: opening its header, its description and its channels.
#include "datafile/ivqr.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <utility>

#include "datafile/grid.h"
#include "datafile/header_keys.h"
#include "datafile/internal/header_file.h"
#include "datafile/internal/header_magic.h"
#include "datafile/internal/header_text.h"

// Both ways of opening store the base name, check the magic and pass the stream, standing just
// after it, to the header parser; the outcome stays in status. The channel list owns its chan
// objects through raw pointers, and a map from channel number to list position must change along
// with it. Samples are read by number through that map, and a positive status blocks reading while
// it stands.
const char* const ivqr::ext = ".vqr";
const std::string ivqr::vqr_type_id[2] = {"#vqrTXT0", "#vqrBZ20"};

namespace {

// The start instant of a description that no header has set.
DT::date defaultDate() {
  // Built on the first call, so the text is parsed once and no initialisation order between source
  // files matters.
  static const DT::date start("1 jan 2000 0:0:0");
  return start;
}

constexpr std::size_t magicSize = 8;

}  // namespace

int readMagic(std::istream& header) {
  char magic[magicSize];
  header.read(magic, magicSize);
  // Tested before magic is used, since a short read leaves its remaining bytes unset.
  if (static_cast<std::size_t>(header.gcount()) < magicSize) return vqr_status::headerShort;
  const std::string type(magic, magicSize);
  if (type == ivqr::vqr_type_id[vqr_header::compressed]) return vqr_status::compressedHeader;
  if (type != ivqr::vqr_type_id[vqr_header::text]) return vqr_status::unknownHeader;
  return vqr_status::ok;
}

ivqr::ivqr() : status(vqr_status::closed), mode(vqr_mode::read) {}

// The delegated constructor has finished by then, so if open throws, the destructor still runs and
// deletes the channels already added.
ivqr::ivqr(const std::string& name) : ivqr() { open(name); }

ivqr::~ivqr() { close(); }

bool ivqr::open(const std::string& name) {
  if (status != vqr_status::closed) close();
  return openHeader(name, vqr_mode::read, vqr_status::compressedHeader);
}

bool ivqr::open(const std::string& name, std::istream& header) {
  if (status != vqr_status::closed) close();
  vqrfile(name);
  mode = vqr_mode::read;
  status = readMagic(header);
  if (status == vqr_status::ok) init(header);
  return status == vqr_status::ok;
}

bool ivqr::openHeader(const std::string& name, int openMode, int compressed) {
  vqrfile(name);
  mode = openMode;
  HeaderFile header(file + ext);
  // Taken before the opened check, so a failed open also replaces the value left by an earlier
  // header.
  headerPermissions = header.permissions();
  if (!header.opened()) {
    status = vqr_status::headerUnreadable;
    return false;
  }
  status = readMagic(header.text());
  if (status == vqr_status::compressedHeader)
    status = compressed;  // recognised, never read
  else if (status == vqr_status::ok)
    init(header.text());
  return status == vqr_status::ok;
}

void ivqr::close() { clear_chans(); }

void ivqr::clear_chans() {
  for (auto i = chans.size(); i-- > 0;) delete chans[i];
  chans.clear();
  numbers.clear();
  status = vqr_status::closed;
}

// The unique_ptr keeps ownership until both insertions have succeeded; an exception from either
// one therefore frees the channel.
chan* ivqr::addChan(std::unique_ptr<chan> channel) {
  chans.push_back(channel.get());
  try {
    numbers[channel->Channel()] = chans.size() - 1;  // a later duplicate wins
  } catch (...) {
    chans.pop_back();  // out of memory: the channel is not kept, list and index agree
    throw;
  }
  return channel.release();
}

// Walks upwards so that later duplicates overwrite earlier ones, as in addChan: channel numbers 1,
// 2, 1 give 1 -> 2 and 2 -> 1.
void ivqr::indexChans() {
  numbers.clear();
  for (std::size_t i = 0; i < chans.size(); ++i) numbers[chans[i]->Channel()] = i;
}

void ivqr::init() {
  status = vqr_status::reset;
  description() = recording_description{};
  date = defaultDate();
  sampling = DT::time(DT::usPerSecond);
}

// Copied channels are appended to those already here, and name is stored as given, without vqrfile
// cutting an extension.
void ivqr::init(const std::string& name, const ivqr& source, bool withChannels) {
  description() = source.description();
  file = name;
  if (withChannels) {
    // Descriptions only: the copies hold no samples until they are written.
    const std::size_t n = source.chans.size();
    for (std::size_t i = 0; i < n; ++i) {
      const chan* from = source.chans[i];
      if (from == nullptr) continue;
      auto copy = std::make_unique<chan>(file, *from, mode, from->Channel());
      addChan(std::move(copy));
    }
  }
  status = vqr_status::ok;
}

// "rec.VQR" has 7 characters, so the comparison starts at index 3 and leaves "rec". A bare ".vqr"
// fails n > 4 and stays whole; "a.vqr.vqr" loses one ending only.
void ivqr::vqrfile(const std::string& name) {
  const std::size_t n = name.size();
  bool hasExt = n > 4;
  for (std::size_t i = 0; hasExt && i < 4; ++i)
    hasExt = header_text::tolower(static_cast<unsigned char>(name[n - 4 + i])) == ext[i];
  file = hasExt ? name.substr(0, n - 4) : name;
}

DT::date ivqr::EDate() const {
  DT::date last;
  vqr_grid::lastInstant(*this, last);  // undefined when the grid refuses it
  return last;
}

chan* ivqr::Chan(int index) const {
  if (index < 0 || index >= Channels()) return nullptr;
  return chans[static_cast<std::size_t>(index)];
}

// The last channel wins when two carry the same number.
int ivqr::lchan(int number) const {
  const auto found = numbers.find(number);
  return found == numbers.end() ? -1 : static_cast<int>(found->second);
}

// A warning below 0 does not stop the next read, whose result replaces it.
template <class T>
int ivqr::read(int number, int n, T* buffer, int pos) {
  if (status > 0) return status;  // errors are sticky until the file is opened again
  const int index = lchan(number);
  if (index < 0)
    status = vqr_status::noChannel;
  else
    status = chans[static_cast<std::size_t>(index)]->read(n, buffer, pos);
  return status;
}

// The template's body is visible only in this source file, so another sample type needs its own
// instantiation here.
template int ivqr::read<double>(int, int, double*, int);
