/*
 * Tells well-formed UTF-8 from other bytes and converts what is not. One sequence check,
 * utf8Length, serves both the counting and the validation, each stepping through the text by the
 * length it returns; asUtf8 converts only what fails the validation.
 */
#include "vqrdump/text_encoding.h"

namespace vqrdump {

namespace {

// Length of the well-formed UTF-8 sequence at bytes[at], or 0.
std::size_t utf8Length(const std::string& bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t size = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    if (lead == 0xF0) low = 0x90;   // overlong below U+10000
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  // The size test must come first: it keeps the reads of later bytes inside the string.
  if (at + size > bytes.size() || byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < size; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  return size;
}

}  // namespace

std::size_t characterCount(const std::string& bytes) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < bytes.size(); ++count) {
    const std::size_t size = utf8Length(bytes, at);
    // A length of 0 still moves on by one byte, or the loop would never end.
    at += size == 0 ? 1 : size;
  }
  return count;
}

bool validUtf8(const std::string& bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t size = utf8Length(bytes, at);
    if (size == 0) return false;
    at += size;
  }
  return true;
}

std::string asUtf8(const std::string& bytes) {
  // One malformed byte converts the whole text, its well-formed sequences included.
  if (validUtf8(bytes)) return bytes;
  std::string text;
  for (char ch : bytes) {
    const unsigned char byte = static_cast<unsigned char>(ch);
    if (byte < 0x80) {
      text += ch;
    } else {
      // Two bytes hold the eight bits: 0xB0 becomes 0xC2 0xB0.
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

}  // namespace vqrdump
