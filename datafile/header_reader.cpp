// The header reader: section markers, key lines, the [info] and [channel] sections.
//
// After the 8-byte magic a header is a run of sections, each opened by a marker "[name]"
// and holding key lines "name{value}", up to the end marker "[]". Only white space may
// stand between these; whatever follows the end marker is never read.
#include <climits>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "datafile/chan.h"
#include "datafile/header_keys.h"
#include "datafile/internal/header_key_table.h"
#include "datafile/internal/header_text.h"
#include "datafile/ivqr.h"
#include "datafile/paths.h"

namespace {

constexpr int eof = std::char_traits<char>::eof();

// Skips white space as std::ws does (a stream that is not good fails, the end of the
// data sets eofbit), but with the C locale's white space.
void skipSpace(std::istream& in) {
  if (!in.good()) {
    in.setstate(std::ios_base::failbit);
    return;
  }
  std::streambuf* buf = in.rdbuf();
  int c = buf->sgetc();
  while (c != eof && header_text::isspace(c)) c = buf->snextc();
  if (c == eof) in.setstate(std::ios_base::eofbit);
}

// Reads characters while they are white space, starting with c; returns the first other.
int skipSpaceFrom(std::istream& in, int c) {
  while (c != eof && header_text::isspace(c)) c = in.get();
  return c;
}

// The key objects of one section, made from the key table: each binds a key's name to the
// variable its value feeds.
class SectionKeys {
 public:
  template <class T>
  void operator()(const char* key, T& target) {
    owned.push_back(std::make_unique<val<T>>(target, key, -1));
    keys.push_back(owned.back().get());
  }
  // The section's key lines, as ivqr::rdkey reads them.
  int read(std::istream& header) {
    return ivqr::rdkey(static_cast<int>(keys.size()), keys.data(), header);
  }

 private:
  std::vector<std::unique_ptr<basic_val>> owned;
  std::vector<basic_val*> keys;
};

}  // namespace

// A marker is "[", optional white space and a name up to "]"; only the name's first
// character counts. Returns ' ' for the end marker, 0 when no marker could be read.
char ivqr::rds(std::istream& header) {
  int c = skipSpaceFrom(header, header.get());
  if (header.fail() || c != '[') return 0;
  c = skipSpaceFrom(header, header.get());
  if (header.fail()) return 0;
  if (c == ']') return ' ';
  int rest = c;
  while (rest != ']') {
    rest = header.get();
    if (rest == eof) return 0;
  }
  return static_cast<char>(header_text::tolower(c));
}

// Key lines "name{value}" up to the next marker; one of the vqr_key results.
int ivqr::rdkey(int n, basic_val** keys, std::istream& header) {
  int r = vqr_key::atMarker;
  while (r == vqr_key::atMarker) {
    skipSpace(header);
    if (header.fail() || header.peek() == '[') return r;

    std::string name;
    int c = header.get();
    while (c != eof && header_text::isalnum(c)) {
      name += static_cast<char>(c);
      c = header.get();
    }
    if (c == '*') {  // "comment*": the asterisk belongs to the name
      name += '*';
      c = ' ';
    }
    c = skipSpaceFrom(header, c);

    if (header.fail()) {
      r = vqr_key::endInName;
    } else if (c != '{') {
      r = vqr_key::noBrace;
    } else {
      basic_val* key = nullptr;
      for (int i = 0; i < n && key == nullptr; ++i)
        if (keys[i]->key() == name) key = keys[i];
      if (key == nullptr)
        r = vqr_key::unknownKey;
      else if (!key->set(header, '}'))
        r = vqr_key::badValue;
    }
  }
  return r;
}

void ivqr::init(std::istream& header) {
  init();
  infoFile.clear();
  int channels = 0;   // syntax-checked only: the channels are the sections read
  std::string named;  // the header's own file name, checked against file
  SectionKeys keys;
  infoKeys(description(), channels, named, keys);

  // Sample file names are relative to the header's directory.
  const std::string dir = common_errors::strpath(file);
  for (;;) {
    const char section = rds(header);
    if (section == 'i') {
      if (keys.read(header) < 0) break;
    } else if (section == 'c') {
      auto channel = std::make_unique<chan>(header, dir, mode);
      if (channel->Status() > 0) break;
      addChan(std::move(channel));
    } else if (section == ' ') {
      infoFile = named;
      if (common_errors::strfile(file) != named)
        status = vqr_status::fileNameMismatch;
      else if (static_cast<long long>(sampling) == 0)
        status = vqr_status::zeroSampling;
      else {
        length = 0;
        for (const chan* c : chans)
          if (c->Length() > length) length = c->Length();
        status = vqr_status::ok;
      }
      return;
    } else if (section == 0) {
      break;
    }
    // Any other marker names a section this reader passes over.
  }
  status = vqr_status::headerInvalid;  // what was read before the fault stays, channels included
}

int chan::init(std::istream& header, const std::string& dir) {
  init();
  std::string named;  // the sample file's name below dir
  std::string codeText;
  SectionKeys keys;
  channelKeys(description(), codeText, named, keys);

  const int r = keys.read(header);
  status = vqr_status::badChannelKey;
  if (r != vqr_key::atMarker) return r;
  // The stored stretch must lie on the 32-bit grid: a negative length or an end past
  // INT_MAX is a bad value like any other.
  if (length < 0 || static_cast<std::int64_t>(offset) + length > INT_MAX) return vqr_key::badValue;

  int found = -1;
  for (int i = 0; i < codes && found < 0; ++i)
    if (codeText == cod[i]) found = i;
  if (found < 0) {
    status = vqr_status::badCode;
    return vqr_key::badCode;
  }
  file = dir + named;
  dirSize = dir.size();  // only the part the header named may not climb out
  code = found;
  status = vqr_status::notOpened;
  return vqr_key::atMarker;
}

chan::chan(std::istream& header, const std::string& dir, int mode) : mode(mode) {
  init(header, dir);
}
