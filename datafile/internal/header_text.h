// Character classes of the header text: those of the C locale whatever locale is set, so
// that a header reads the same in every process. c is a character read from a stream (0
// to 255); callers test for the end of the data first.
#ifndef VQR_DATAFILE_INTERNAL_HEADER_TEXT_H
#define VQR_DATAFILE_INTERNAL_HEADER_TEXT_H

namespace header_text {
// Blank, tab, line feed, vertical tab, form feed, return.
inline bool isspace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool isalnum(int c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline int tolower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
}  // namespace header_text

#endif  // VQR_DATAFILE_INTERNAL_HEADER_TEXT_H
