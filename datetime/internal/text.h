// Character tests and number writers shared by the interval and date texts.
//
// Both text forms are C-locale forms: the tests below never consult a locale, and numbers
// are written without grouping or locale digits whatever the process or stream locale is.
#ifndef VQR_DATETIME_INTERNAL_TEXT_H
#define VQR_DATETIME_INTERNAL_TEXT_H

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace DT::text {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
// White space of the C locale: blank, tab, line feed, vertical tab, form feed, return.
constexpr bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr char toLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Appends v in decimal, at least width digits with leading '0'; a negative value gets a
// '-' before its padded magnitude.
void appendNumber(std::string& out, std::int64_t v, int width = 0);

// Reads the first seven digits of a fraction whose '.' has been consumed, and skips the
// rest of the digit run. Returns microseconds, rounded half up: 0..1000000.
std::int32_t readFraction(char const* text, std::size_t& pos, std::size_t end);

// Collects the characters of one header value: everything up to, not including, the next
// '}' or the end of the stream. Nothing is skipped.
std::string readValue(std::istream& in);
// Replaces the stream's state by the bad state alone, the sign of a refused value.
void refuse(std::istream& in);

}  // namespace DT::text

#endif  // VQR_DATETIME_INTERNAL_TEXT_H
