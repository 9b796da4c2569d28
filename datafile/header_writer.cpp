// The header writer: the [info] section and one [channel] section per channel, in the
// form the header reader reads back.
#include <ios>
#include <locale>
#include <ostream>
#include <string>

#include "datafile/vqr.h"

namespace {

// Numbers go out in the C locale and the stream's default format (decimal integers,
// general notation with 6 significant digits), so that a header's bytes depend on its
// content alone and never on a locale with a decimal comma or digit grouping. The
// caller's settings come back when the writer is done.
class PlainNumbers {
 public:
  explicit PlainNumbers(std::ostream& out)
      : out(out),
        locale(out.imbue(std::locale::classic())),
        flags(out.flags(std::ios_base::skipws | std::ios_base::dec)),
        precision(out.precision(6)),
        width(out.width(0)) {}
  ~PlainNumbers() {
    out.width(width);
    out.precision(precision);
    out.flags(flags);
    out.imbue(locale);
  }
  PlainNumbers(const PlainNumbers&) = delete;
  PlainNumbers& operator=(const PlainNumbers&) = delete;

 private:
  std::ostream& out;
  std::locale locale;
  std::ios_base::fmtflags flags;
  std::streamsize precision;
  std::streamsize width;
};

// One key line: a blank, the key, the value in braces, a newline.
template <class T>
void keyLine(std::ostream& out, const char* key, const T& value) {
  out << ' ' << key << '{' << value << "}\n";
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

void vqr::wrs(std::ostream& out, int type) const {
  PlainNumbers plain(out);
  out << vqr_type_id[type] << "\n[info]\n";
  keyLine(out, "version", version);
  keyLine(out, "date", date.getstr(6));
  keyLine(out, "sampling", sampling.get());
  keyLine(out, "length", length);
  keyLine(out, "channels", Channels());
  keyLine(out, "site", wrstr(site));
  keyLine(out, "latitude", wrstr(latitude));
  keyLine(out, "longitude", wrstr(longitude));
  keyLine(out, "height", wrstr(height));
  keyLine(out, "comment*", wrstr(comment));
  const std::string name = common_errors::strfile(file);
  keyLine(out, "file", wrstr(name));
  const std::string headerDir = common_errors::strpath(file);
  for (const chan* channel : chans) channel->wrs(out, headerDir);
  out << "[]\n";
}

void chan::wrs(std::ostream& out) const { wrs(out, common_errors::strpath(file)); }

void chan::wrs(std::ostream& out, const std::string& headerDir) const {
  PlainNumbers plain(out);
  out << "[channel]\n";
  keyLine(out, "offset", offset);
  keyLine(out, "length", length);
  keyLine(out, "channel", channel);
  keyLine(out, "name", wrstr(name));
  keyLine(out, "unit", wrstr(unit));
  keyLine(out, "sensitivity", sensitivity);
  keyLine(out, "scale", scale);
  keyLine(out, "base", base);
  keyLine(out, "rotation", rotation);
  keyLine(out, "delay", delay.get());
  // An unset code is written as a placeholder that no reader accepts.
  keyLine(out, "code", code >= vqr_code::u2 && code < codes ? cod[code] : "***");
  keyLine(out, "comment*", wrstr(comment));
  // The reader puts the header's directory before the "file" value, so writing the
  // rest of the path keeps a sample file in a subdirectory (such as "sub/rec.1")
  // where it is; for the files the library names itself this is the name part.
  const std::string shown =
      startsWith(file, headerDir) ? file.substr(headerDir.size()) : common_errors::strfile(file);
  keyLine(out, "file", wrstr(shown));
}
