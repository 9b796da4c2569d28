// Numbers in the programs' output and messages that the user did not write (a header's
// calibration, a sample's value): the shortest text that reads back to the same double, so
// that 0.005 shows as "0.005" and not as the digits of its binary value. Header text is
// another matter: the format writes six significant digits.
#ifndef VQR_CLI_NUMBER_TEXT_H
#define VQR_CLI_NUMBER_TEXT_H

#include <charconv>
#include <string>

namespace cli {

// Appends the shortest decimal text of value that reads back to exactly the same double,
// with a decimal point whatever the locale ("inf", "-inf" and "nan" for the others).
inline void appendNumber(std::string& text, double value) {
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, result.ptr);
}

inline std::string numberText(double value) {
  std::string text;
  appendNumber(text, value);
  return text;
}

}  // namespace cli

#endif  // VQR_CLI_NUMBER_TEXT_H
