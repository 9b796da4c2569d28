// The header writer: the [info] section and one [channel] section per channel, in the
// form the header reader reads back.
#include <ios>
#include <locale>
#include <ostream>
#include <string>

#include "datafile/internal/header_key_table.h"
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

// Writes each key of the table as one key line: a blank, the key, the value in braces, a
// newline. Strings go through wrstr, the other values through their stream operators.
class KeyLines {
 public:
  explicit KeyLines(std::ostream& out) : out(out) {}
  template <class T>
  void operator()(const char* key, const T& value) const {
    out << ' ' << key << '{' << value << "}\n";
  }
  void operator()(const char* key, const std::string& value) const {
    out << ' ' << key << '{' << wrstr(value) << "}\n";
  }

 private:
  std::ostream& out;
};

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

void vqr::wrs(std::ostream& out, int type) const {
  PlainNumbers plain(out);
  out << vqr_type_id[type] << "\n[info]\n";
  const int channels = Channels();
  const std::string name = common_errors::strfile(file);
  infoKeys(description(), channels, name, KeyLines(out));
  const std::string headerDir = common_errors::strpath(file);
  for (const chan* channel : chans) channel->wrs(out, headerDir);
  out << "[]\n";
}

void chan::wrs(std::ostream& out) const { wrs(out, common_errors::strpath(file)); }

void chan::wrs(std::ostream& out, const std::string& headerDir) const {
  PlainNumbers plain(out);
  out << "[channel]\n";
  // An unset code is written as a placeholder that no reader accepts.
  const std::string codeText = code >= vqr_code::u2 && code < codes ? cod[code] : "***";
  // The reader puts the header's directory before the "file" value, so writing the
  // rest of the path keeps a sample file in a subdirectory (such as "sub/rec.1")
  // where it is; for the files the library names itself this is the name part.
  const std::string shown =
      startsWith(file, headerDir) ? file.substr(headerDir.size()) : common_errors::strfile(file);
  channelKeys(Description(), codeText, shown, KeyLines(out));
}
