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

#include "datafile/chan.h"
#include "datafile/header_keys.h"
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
  int channels = 0;   // syntax-checked only: the channels are the sections read
  std::string named;  // the header's own file name, checked against file
  val<int> kLength(length, "length", -1);
  val<int> kChannels(channels, "channels", -1);
  val<int> kVersion(version, "version", -1);
  val<std::string> kFile(named, "file", -1);
  val<DT::date> kDate(date, "date", -1);
  val<std::string> kComment(comment, "comment*", -1);
  val<DT::time> kSampling(sampling, "sampling", -1);
  val<std::string> kLatitude(latitude, "latitude", -1);
  val<std::string> kLongitude(longitude, "longitude", -1);
  val<std::string> kHeight(height, "height", -1);
  val<std::string> kSite(site, "site", -1);
  basic_val* keys[] = {&kLength,   &kChannels, &kVersion,   &kFile,   &kDate, &kComment,
                       &kSampling, &kLatitude, &kLongitude, &kHeight, &kSite};
  constexpr int nKeys = sizeof keys / sizeof keys[0];

  // Sample file names are relative to the header's directory.
  const std::string dir = common_errors::strpath(file);
  for (;;) {
    const char section = rds(header);
    if (section == 'i') {
      if (rdkey(nKeys, keys, header) < 0) break;
    } else if (section == 'c') {
      auto channel = std::make_unique<chan>(header, dir, mode);
      if (channel->Status() > 0) break;
      addChan(std::move(channel));
    } else if (section == ' ') {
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
  val<int> kOffset(offset, "offset", -1);
  val<int> kLength(length, "length", -1);
  val<int> kChannel(channel, "channel", -1);
  val<std::string> kFile(named, "file", -1);
  val<std::string> kName(name, "name", -1);
  val<std::string> kUnit(unit, "unit", -1);
  val<std::string> kComment(comment, "comment*", -1);
  val<std::string> kCode(codeText, "code", -1);
  val<double> kScale(scale, "scale", -1);
  val<double> kSensitivity(sensitivity, "sensitivity", -1);
  val<double> kBase(base, "base", -1);
  val<double> kRotation(rotation, "rotation", -1);
  val<DT::time> kDelay(delay, "delay", -1);
  basic_val* keys[] = {&kOffset, &kLength, &kChannel,     &kFile, &kName,     &kUnit, &kComment,
                       &kCode,   &kScale,  &kSensitivity, &kBase, &kRotation, &kDelay};
  constexpr int nKeys = sizeof keys / sizeof keys[0];

  const int r = ivqr::rdkey(nKeys, keys, header);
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

chan::chan(std::istream& header, const std::string& dir, int mode)
    : code(-1),
      offset(0),
      length(0),
      scale(1.0),
      sensitivity(1.0),
      base(0.0),
      channel(-1),
      rotation(0.0),
      status(vqr_status::reset),
      mode(mode),
      rpos(0),
      wpos(0) {
  init(header, dir);
}
