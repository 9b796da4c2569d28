// Numbers as vqrdump prints them: the shortest text that reads back to the same double.
#ifndef VQR_VQRDUMP_NUMBER_TEXT_H
#define VQR_VQRDUMP_NUMBER_TEXT_H

#include <charconv>
#include <string>

namespace vqrdump {

// Appends the shortest decimal text of value that reads back to exactly the same double,
// with a decimal point whatever the locale ("inf", "-inf" and "nan" for the others).
inline void appendNumber(std::string& text, double value) {
  char digits[32];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, result.ptr);
}

inline std::string numberText(double value) {
  std::string text;
  appendNumber(text, value);
  return text;
}

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_NUMBER_TEXT_H
