/*
 * Numbers are appended to a string through to_chars, fractions are parsed in place by advancing
 * the caller's index, and header values are taken from a stream one character at a time.
 */
#include "datetime/internal/text.h"

#include <charconv>
#include <istream>

namespace DT::text {

void appendNumber(std::string& out, std::int64_t v, int width) {
  // The magnitude in unsigned arithmetic, so that the most negative value has one too.
  std::uint64_t magnitude = static_cast<std::uint64_t>(v);
  if (v < 0) {
    out += '-';
    magnitude = 0 - magnitude;
  }
  char digits[20];  // 18446744073709551615 has 20 digits
  auto const end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  for (auto n = end - digits; n < width; ++n) out += '0';
  out.append(digits, end);
}

std::int32_t readFraction(char const* text, std::size_t& pos, std::size_t end) {
  std::int32_t v = 0;  // [0, 9999999]
  int digits = 0;      // [0, 7]
  for (; pos < end && isDigit(text[pos]); ++pos) {
    if (digits < 7) {
      v = v * 10 + (text[pos] - '0');
      ++digits;
    }
  }
  // Padding to seven digits makes the last one tenths of a microsecond: ".0000015" gives 15, then
  // (15 + 5) / 10 = 2, while ".9999999" gives 1000000, a whole second.
  for (; digits < 7; ++digits) v *= 10;
  return (v + 5) / 10;  // [0, 1000000]
}

std::string readValue(std::istream& in) {
  std::string value;
  while (in) {
    int const c = in.peek();
    if (c == std::char_traits<char>::eof() || c == '}') break;
    value += static_cast<char>(in.get());
  }
  return value;
}

void refuse(std::istream& in) { in.clear(std::ios::badbit); }

}  // namespace DT::text
