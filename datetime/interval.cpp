// DT::time: the interval text form ("1d 1h 1m 1.5s"), the clock form and stream operators.
#include <cstdint>
#include <istream>
#include <ostream>

#include "datetime/datetime.h"
#include "datetime/internal/text.h"

namespace DT {
namespace {

using text::isDigit;

// Seconds per unit letter; 0 for a character that is no unit.
constexpr std::int64_t unitSeconds(char unit) {
  switch (unit) {
    case 's':
      return 1;
    case 'm':
      return 60;
    case 'h':
      return 3600;
    case 'd':
      return 86400;
    default:
      return 0;
  }
}

// Sums the terms of an interval text into total; false when a term is malformed, a number
// does not fit its 32-bit accumulator or the total does not fit 64 bits.
bool parse(std::string const& s, std::int64_t& total) {
  std::size_t const end = s.size();
  std::size_t pos = 0;
  bool accepted = false;
  total = 0;
  for (;;) {
    while (pos < end && s[pos] == ' ') ++pos;
    if (pos == end) return accepted;

    std::int32_t whole = 0;  // [0, INT32_MAX]
    bool hasDigit = false;
    for (; pos < end && isDigit(s[pos]); ++pos) {
      if (__builtin_mul_overflow(whole, 10, &whole) ||
          __builtin_add_overflow(whole, s[pos] - '0', &whole))
        return false;
      hasDigit = true;
    }
    bool const hasFraction = pos < end && s[pos] == '.';
    std::int32_t fraction = 0;  // [0, 1000000] microseconds
    if (hasFraction) {
      std::size_t const first = ++pos;
      fraction = text::readFraction(s.data(), pos, end);
      hasDigit = hasDigit || pos > first;
    }
    if (!hasDigit) return false;

    while (pos < end && s[pos] == ' ') ++pos;
    char unit = 's';
    if (pos < end && !isDigit(s[pos])) unit = s[pos++];
    std::int64_t const seconds = unitSeconds(unit);
    if (seconds == 0) return false;
    if (hasFraction && unit != 's') return false;  // fractions of seconds only

    std::int64_t term = 0;
    if (__builtin_mul_overflow(std::int64_t{whole}, seconds * usPerSecond, &term) ||
        __builtin_add_overflow(term, std::int64_t{fraction}, &term) ||
        __builtin_add_overflow(total, term, &total))
      return false;
    accepted = true;
  }
}

}  // namespace

bool time::set(std::string const& text) {
  std::int64_t total = 0;
  bool const ok = parse(text, total);
  us = ok ? total : 0;
  return ok;
}

std::string time::get() const {
  if (us == 0) return "0s";
  std::string out;
  char pending = 0;  // separator owed before the next component: a unit letter or ' '
  std::uint64_t v = static_cast<std::uint64_t>(us);
  if (us < 0) {
    out += '-';
    pending = ' ';
    v = 0 - v;  // the magnitude, defined for the most negative count as well
  }
  std::uint64_t const micro = v % 1000000;  // [0, 999999]
  v /= 1000000;
  std::uint64_t const parts[4] = {v / 86400, v / 3600 % 24, v / 60 % 60, v % 60};
  char const units[4] = {'d', 'h', 'm', 's'};
  for (int i = 0; i < 4; ++i) {
    if (parts[i] == 0) continue;
    if (pending) {
      out += pending;
      out += ' ';
    }
    // parts[0] <= 2^64 / 86400e6, so every component fits a signed 64-bit number.
    text::appendNumber(out, static_cast<std::int64_t>(parts[i]));
    pending = units[i];
  }
  if (micro != 0) {
    // A fraction joins whole seconds directly and otherwise stands alone, as ".5s".
    if (pending && pending != 's') {
      out += pending;
      out += ' ';
    }
    std::string digits;
    text::appendNumber(digits, static_cast<std::int64_t>(micro), 6);
    digits.erase(digits.find_last_not_of('0') + 1);
    out += '.';
    out += digits;
    pending = 's';
  }
  out += pending;
  return out;
}

std::string time::rgetstr(int k) const {
  // Truncating division throughout, so a negative interval gives each nonzero component
  // its own minus sign. Rounding is added to the rest of the minute to avoid overflow.
  std::int64_t minutes = us / usPerMinute;
  std::int64_t rest = us % usPerMinute;  // (-60000000, 60000000)
  if (k >= 0 && k <= 5) {
    if (us >= 0) {
      rest += rnd[k];
      if (rest >= usPerMinute) {
        ++minutes;
        rest -= usPerMinute;
      }
    } else {
      std::int64_t const t = us + rnd[k];  // cannot overflow: us < 0
      minutes = t / usPerMinute;
      rest = t % usPerMinute;
    }
  }
  std::int64_t const hours = minutes / 60;
  std::string out;
  text::appendNumber(out, hours / 24);
  out += ' ';
  text::appendNumber(out, hours % 24);
  out += ':';
  text::appendNumber(out, minutes % 60);
  out += ':';
  text::appendNumber(out, rest / usPerSecond);
  if (k > 0) {
    int const w = k < 6 ? k : 6;
    out += '.';
    text::appendNumber(out, rest % usPerSecond / pwd[w - 1], w);
  }
  return out;
}

std::istream& operator>>(std::istream& in, time& t) {
  if (!t.set(text::readValue(in))) text::refuse(in);
  return in;
}

std::ostream& operator<<(std::ostream& out, time const& t) { return out << t.get(); }

}  // namespace DT
