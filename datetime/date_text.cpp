// The date text form: "dd.mm.yyyy hh:mm:ss[.ffffff]" written, that and "1 jan 2000 0:0:0"
// read, and the date's stream operators.
#include <cstdint>
#include <istream>
#include <ostream>

#include "datetime/datetime.h"
#include "datetime/internal/date_fields.h"
#include "datetime/internal/text.h"

namespace DT {
namespace {

using text::isDigit;
using text::isSpace;

void skipSpace(int& pos, char const* s) {
  while (isSpace(s[pos])) ++pos;
}

// Matches the three letters at s against the month names, case-insensitively: 1 to 12,
// or 0. Stops at the first mismatch, so it never reads past a terminating NUL.
int monthAt(char const* s) {
  for (int i = 0; i < 12; ++i) {
    if (text::toLower(s[0]) == text::toLower(mon[i][0]) &&
        text::toLower(s[1]) == text::toLower(mon[i][1]) &&
        text::toLower(s[2]) == text::toLower(mon[i][2]))
      return i + 1;
  }
  return 0;
}

// The text of a defined instant given as a minute count and the microseconds into it.
std::string textOf(std::int64_t minutes, std::int64_t rest, int k) {
  int fields[dateFields];
  detail::fieldsOf(minutes, rest, fields);
  return getDate(fields, k);
}

// As textOf, with DT::rnd[k] added first for k in 0..5. The rounding goes to the rest of
// the minute, so the very last 64-bit counts round without overflow.
std::string roundedTextOf(std::int64_t count, int k) {
  std::int64_t minutes = count / usPerMinute;
  std::int64_t rest = count % usPerMinute;  // [0, 59999999]
  if (k >= 0 && k <= 5) {
    rest += rnd[k];
    if (rest >= usPerMinute) {
      ++minutes;
      rest -= usPerMinute;
    }
  }
  return textOf(minutes, rest, k);
}

}  // namespace

int ird(int& pos, char const* s, bool skipSpaceFirst) {
  if (skipSpaceFirst) skipSpace(pos, s);
  int const first = pos;
  int value = 0;  // [0, INT_MAX]
  bool fits = true;
  for (; isDigit(s[pos]); ++pos) {
    // A number too long for an int is consumed and reported as no number.
    fits = fits && !__builtin_mul_overflow(value, 10, &value) &&
           !__builtin_add_overflow(value, s[pos] - '0', &value);
  }
  return pos > first && fits ? value : -1;
}

int frd(int& pos, char const* s) {
  std::size_t p = static_cast<std::size_t>(pos) + 1;  // past the '.'
  int const micro = text::readFraction(s, p, SIZE_MAX);
  pos = static_cast<int>(p);
  return micro;
}

bool setDate(int* f, char const* s) {
  int pos = 0;
  f[0] = ird(pos, s, true);
  if ((s[pos] != '.' && s[pos] != ' ') || f[0] < 1 || f[0] > 31) return false;
  if (s[pos] == '.') {  // numeric form: 1.1.2000
    ++pos;
    f[1] = ird(pos, s, false);
    if (s[pos] != '.' || f[1] < 1 || f[1] > 12) return false;
    ++pos;
    f[2] = ird(pos, s, false);
  } else {  // name form: 1 jan 2000, blanks before the name, any white space or none after
    while (s[pos] == ' ') ++pos;
    f[1] = monthAt(s + pos);
    if (f[1] == 0) return false;
    pos += 3;
    f[2] = ird(pos, s, true);
  }
  if (f[2] == -1) return false;

  f[3] = ird(pos, s, true);
  if (s[pos] != ':' || f[3] < 0 || f[3] > 23) return false;
  ++pos;
  f[4] = ird(pos, s, false);
  if (s[pos] != ':' || f[4] < 0 || f[4] > 59) return false;
  ++pos;
  f[5] = ird(pos, s, false);
  if (f[5] < 0 || f[5] > 59) return false;
  f[6] = s[pos] == '.' ? frd(pos, s) : 0;
  skipSpace(pos, s);
  return s[pos] == '\0';
}

std::string getDate(int const* f, int k) {
  std::string out;
  out.reserve(26);
  text::appendNumber(out, f[0], 2);
  out += '.';
  text::appendNumber(out, f[1], 2);
  out += '.';
  text::appendNumber(out, f[2], 4);
  out += ' ';
  text::appendNumber(out, f[3], 2);
  out += ':';
  text::appendNumber(out, f[4], 2);
  out += ':';
  text::appendNumber(out, f[5], 2);
  if (k > 0) {
    int const w = k < 6 ? k : 6;
    out += '.';
    text::appendNumber(out, f[6] / pwd[w - 1], w);
  }
  return out;
}

bool date::set(std::string const& text) {
  int fields[dateFields];
  std::int64_t count = 0;
  // An instant before the epoch keeps its negative count, which leaves the date undefined.
  us = setDate(fields, text.c_str()) && detail::countOf(fields, count) ? count : undefined_date;
  return good();
}

bool date::get(std::string& text, int k) const {
  if (good()) text = getstr(k);
  return good();
}

std::string date::getstr(int k) const {
  return good() ? textOf(us / usPerMinute, us % usPerMinute, k) : std::string();
}

bool date::rget(std::string& text, int k) const {
  if (good()) text = rgetstr(k);
  return good();
}

std::string date::rgetstr(int k) const { return good() ? roundedTextOf(us, k) : std::string(); }

std::istream& operator>>(std::istream& in, date& d) {
  if (!d.set(text::readValue(in))) text::refuse(in);
  return in;
}

std::ostream& operator<<(std::ostream& out, date const& d) { return out << d.getstr(6); }

}  // namespace DT
