// Character classes of the header text: those of the C locale whatever locale is set, the
// same as the date and interval texts use. c is a character read from a stream (0 to
// 255); callers test for the end of the data first.
#ifndef VQR_DATAFILE_HEADER_TEXT_H
#define VQR_DATAFILE_HEADER_TEXT_H

#include "datetime/text.h"

namespace header_text {
inline bool isspace(int c) { return DT::text::isSpace(static_cast<char>(c)); }
inline bool isalnum(int c) {
  return DT::text::isDigit(static_cast<char>(c)) || (c >= 'a' && c <= 'z') ||
         (c >= 'A' && c <= 'Z');
}
inline int tolower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
}  // namespace header_text

#endif  // VQR_DATAFILE_HEADER_TEXT_H
