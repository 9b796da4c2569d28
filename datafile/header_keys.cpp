// Value syntax of the header's key lines, one reader per value type.
#include "datafile/header_keys.h"

#include <istream>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>

#include "datafile/internal/header_text.h"

namespace {

constexpr int eof = std::char_traits<char>::eof();

// Numbers are read in the C locale whatever locale the stream carries; the stream's own
// locale is put back afterwards.
class classic_locale {
 public:
  explicit classic_locale(std::istream& in) : in(in), old(in.imbue(std::locale::classic())) {}
  ~classic_locale() { in.imbue(old); }
  classic_locale(const classic_locale&) = delete;
  classic_locale& operator=(const classic_locale&) = delete;

 private:
  std::istream& in;
  std::locale old;
};

// Numbers, dates and intervals: the type's extraction, then only white space up to the
// closing character. The date and interval extractions take every character up to the
// closing brace and mark the stream bad when they refuse the text.
template <class T>
bool readValue(std::istream& in, T& target, char close, bool) {
  if constexpr (std::is_arithmetic_v<T>) {
    classic_locale c(in);
    in >> target;
  } else {
    in >> target;
  }
  int ch = in.get();
  while (ch != eof && header_text::isspace(ch)) ch = in.get();
  return !in.fail() && ch == static_cast<unsigned char>(close);
}

// Strings: a doubled closing character stands for one; a single one ends the value.
// Asterisk keys keep every character; the others drop leading and trailing white space
// and turn every inner run of it into one blank.
bool readValue(std::istream& in, std::string& target, char close, bool exact) {
  target.clear();
  const int closing = static_cast<unsigned char>(close);
  bool lastSpace = true;
  for (;;) {
    const int ch = in.get();
    if (ch == eof) break;
    if (ch == closing) {
      if (in.peek() != closing) break;
      in.get();
    }
    if (exact) {
      target += static_cast<char>(ch);
    } else if (header_text::isspace(ch)) {
      if (!lastSpace) target += ' ';
      lastSpace = true;
    } else {
      target += static_cast<char>(ch);
      lastSpace = false;
    }
  }
  if (!exact && !target.empty() && lastSpace) target.pop_back();
  return !in.fail();
}

template <class T>
std::string formatValue(const T& value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << value;
  return out.str();
}

std::string formatValue(const std::string& value) { return value; }

}  // namespace

basic_val::basic_val(const char* key) : name(key) {}

basic_val::~basic_val() = default;

template <class T>
bool val<T>::set(std::istream& in, char close) {
  const bool good = readValue(in, target, close, isast());
  state = good ? 1 : -2;
  return good;
}

template <class T>
const std::string& val<T>::get() {
  if (state < 0)
    text.clear();
  else
    text = formatValue(target);
  return text;
}

template class val<int>;
template class val<double>;
template class val<std::string>;
template class val<DT::time>;
template class val<DT::date>;

std::istream& operator>>(std::istream& in, basic_val& key) {
  key.set(in, '}');
  return in;
}

std::ostream& operator<<(std::ostream& out, const wrstr& value) {
  for (char c : value.text) {
    out.put(c);
    if (c == '}') out.put(c);
  }
  return out;
}
