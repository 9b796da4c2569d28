#include "vqrdump/sample_digits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "cli/number_text.h"
#include "datafile/undef.h"

namespace vqrdump {

namespace {

// The significant digits that tell the values of a stretch `width` wide apart near
// value: a first guess for the search, which corrects it either way.
int digitsGuess(double value, double width) {
  if (!(width > 0) || !std::isfinite(width) || value == 0) return 1;
  const double digits = std::floor(std::log10(std::abs(value))) - std::floor(std::log10(width));
  return static_cast<int>(std::clamp(digits, 1.0, 17.0));
}

}  // namespace

SampleDigits::SampleDigits(const chan& c, std::size_t cacheEntries)
    : channel(c),
      code(c.Code()),
      gain(c.Scale() * c.Sensitivity()),
      base(c.Base()),
      rBase(vqr_code::stored(c.Code()) ? chan::rBase[c.Code()] : 0),
      marker(vqr_code::stored(c.Code()) && c.Code() != vqr_code::f4 ? chan::tValid[c.Code()] : 0),
      plainFloat(c.Code() == vqr_code::f4 && gain == 1.0 && base == 0.0),
      entries(1) {
  while (entries * 2 <= cacheEntries) entries *= 2;
}

std::uint32_t SampleDigits::stored(double x) const {
  unsigned char bytes[4] = {0, 0, 0, 0};
  channel.encode(1, &x, bytes);
  return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
         std::uint32_t(bytes[3]) << 24;
}

double SampleDigits::decoded(std::uint32_t s) const {
  if (code == vqr_code::f4) {
    float f;
    std::memcpy(&f, &s, sizeof f);
    return f < UNDEF::tUndef ? UNDEF::getValid((f - rBase) * gain + base) : UNDEF::Undef;
  }
  return s < marker ? UNDEF::getValid((s - rBase) * gain + base) : UNDEF::Undef;
}

bool SampleDigits::consider(double x, double value, std::uint32_t s, Best& best,
                            bool nearerWins) const {
  if (stored(x) != s) return false;
  char text[32];
  const auto size = static_cast<std::size_t>(std::to_chars(text, text + sizeof text, x).ptr - text);
  if (!best.found || size < best.size ||
      (nearerWins && size == best.size && std::abs(x - value) < std::abs(best.x - value)))
    best = {x, size, true};
  return true;
}

bool SampleDigits::withDigits(double value, std::uint32_t s, int digits, Best& best) const {
  // value rounded to `digits` significant digits, "-d.ddde+XX": its digits as an integer
  // m and their decimal exponent. The decimals of that many digits next to value are
  // m - 1, m and m + 1 units of the last digit; the samples' stretch holds value, so if
  // it holds any of that many digits it holds one of these.
  char rounded[40];
  const auto end = std::to_chars(rounded, rounded + sizeof rounded, value,
                                 std::chars_format::scientific, digits - 1)
                       .ptr;
  const char* e = std::find(rounded, end, 'e');
  long long m = 0;
  for (const char* p = rounded; p < e; ++p)
    if (*p >= '0' && *p <= '9') m = m * 10 + (*p - '0');
  int exponent = 0;  // to_chars writes no terminating NUL: read just the exponent's characters
  std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), end, exponent);
  exponent -= digits - 1;
  const bool negative = rounded[0] == '-';
  long long power = 1;  // the smallest number of `digits` digits
  for (int i = 1; i < digits; ++i) power *= 10;
  const auto decimal = [negative](long long k, int at) {
    // "-K" then "eAT": at most 21 and 5 characters.
    char text[32] = "-";
    char* const mantissaEnd = std::to_chars(text + 1, text + 22, k).ptr;
    char* const end = std::to_chars(mantissaEnd + 1, text + sizeof text, at).ptr;
    *mantissaEnd = 'e';
    double x = 0;
    std::from_chars(negative ? text : text + 1, end, x);
    return x;
  };
  // m is the nearest (its ties rounded to even, as the shortest round-trip form does);
  // m + 1 and m - 1 are taken only where m is not stored as s, or for a shorter text.
  bool found = consider(decimal(m, exponent), value, s, best, true);
  found = consider(decimal(m + 1, exponent), value, s, best, false) || found;
  // Below a power of ten the next decimal down has its last digit one place lower:
  // under 1.00e5 lies 9.99e4.
  int below = exponent;
  if (m == power) --below;
  found =
      consider(decimal(m == power ? 10 * power - 1 : m - 1, below), value, s, best, false) || found;
  // A stretch that reaches a decade further towards zero (a sample next to the one of
  // zero) holds shorter texts there: 9 below 53 where the samples are 100 apart.
  for (int at = below - 1; found && at > below - 400; --at)
    if (!consider(decimal(10 * power - 1, at), value, s, best, false)) break;
  return found;
}

void SampleDigits::search(std::string& text, double value, std::uint32_t s) const {
  if (stored(0.0) == s) {
    // No text is shorter than one digit, and of those the nearest is wanted: 1, not 0,
    // for 1.4 where every value in [-3.6, 6.4) stores as the same sample.
    Best best;
    for (int digit = 0; digit <= 9; ++digit) consider(digit, value, s, best, true);
    cli::appendNumber(text, best.x);
    return;
  }
  // The stretch of values that store as s is about one sample's step wide.
  double width = std::abs(gain);
  if (code == vqr_code::f4) {
    const float f = static_cast<float>((value - base) / gain);
    width *= std::abs(std::nextafter(f, 2 * f) - f);
  }
  int digits = digitsGuess(value, width);
  Best best;
  if (withDigits(value, s, digits, best)) {
    for (Best fewer; digits > 1 && withDigits(value, s, digits - 1, fewer); fewer = Best()) {
      --digits;
      best = fewer;
    }
  } else {
    while (digits < 17 && !withDigits(value, s, ++digits, best)) {
    }
  }
  // An integer text ending in zeros is as short as every integer of as many digits,
  // and the nearest of those to the value may be stored as s too: 982872896, not
  // 982872900; 99, not 90, for 105 where the samples are 100 apart.
  char shortest[32];
  const char* const end = std::to_chars(shortest, shortest + sizeof shortest, best.x).ptr;
  const bool integer = std::find_if(static_cast<const char*>(shortest), end,
                                    [](char c) { return c == '.' || c == 'e'; }) == end;
  if (best.found && integer && end[-1] == '0') {
    int places = static_cast<int>(end - shortest) - (shortest[0] == '-' ? 1 : 0);
    // Past a power of ten the integers are a place shorter: 9999 below 10005.
    if (places > 1 &&
        consider(std::copysign(std::pow(10.0, places - 1) - 1, value), value, s, best, false))
      --places;
    const double smallest = std::pow(10.0, places - 1), largest = 10 * smallest - 1;
    const double nearest = std::clamp(std::abs(std::nearbyint(value)), smallest, largest);
    consider(std::copysign(nearest, value), value, s, best, true);
  }
  cli::appendNumber(text, best.found ? best.x : value);
}

void SampleDigits::append(std::string& text, double value) {
  if (!std::isfinite(value) || value == 0) return cli::appendNumber(text, value);
  const std::uint32_t s = stored(value);
  if (plainFloat) {
    // The shortest text of the float itself, checked against the double route; floats
    // rarely repeat, so that the cache would cost more than it saves.
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<float>(value)).ptr;
    double x;
    if (std::from_chars(digits, end, x).ec == std::errc() && stored(x) == s) {
      text.append(digits, end);
      return;
    }
  }
  if (decoded(s) != value) return cli::appendNumber(text, value);
  if (cache.empty()) cache.resize(entries);
  // An odd multiplier permutes the low bits: sample numbers that differ only there (a
  // u2 channel's in a cache of 65536) never share an entry.
  Entry& entry = cache[(s * 2654435761u) & (entries - 1)];
  if (entry.size == 0 || entry.key != s) {
    std::string found;
    search(found, value, s);
    entry.key = s;
    entry.size = static_cast<std::uint8_t>(found.size());
    std::memcpy(entry.text, found.data(), found.size());
  }
  text.append(entry.text, entry.size);
}

std::string SampleDigits::text(double value) {
  std::string result;
  append(result, value);
  return result;
}

}  // namespace vqrdump
