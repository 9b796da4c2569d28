#include "cli/shown_text.h"

#include <cstddef>
#include <cstdint>

namespace cli {

namespace {

// The length of the valid UTF-8 sequence at text[at] (1 to 4) with its code point, or 0
// for a byte that starts none: a continuation byte, an overlong form, a surrogate, a code
// point past U+10FFFF or a sequence cut short.
std::size_t sequenceAt(const std::string& text, std::size_t at, std::uint32_t& point) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) {
    point = lead;
    return 1;
  }
  std::size_t length;
  std::uint32_t least;  // the smallest code point of that length: below it, overlong
  if ((lead & 0xE0) == 0xC0) {
    length = 2, least = 0x80, point = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, least = 0x800, point = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, least = 0x10000, point = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    point = (point << 6) | (byte(i) & 0x3Fu);
  }
  if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
  return length;
}

bool isControl(std::uint32_t point) {
  return point < 0x20 || point == 0x7F || (point >= 0x80 && point <= 0x9F);
}

void escape(std::uint8_t byte, std::string& out) {
  constexpr char digits[] = "0123456789ABCDEF";
  out += "\\x";
  out += digits[byte >> 4];
  out += digits[byte & 0x0F];
}

std::string shownText(const std::string& text, bool keepLineFeeds) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::uint32_t point = 0;
    const std::size_t length = sequenceAt(text, at, point);
    if (length == 0) {
      escape(static_cast<std::uint8_t>(text[at++]), out);
      continue;
    }
    if (isControl(point) && !(keepLineFeeds && point == '\n')) {
      for (std::size_t i = 0; i < length; ++i) escape(static_cast<std::uint8_t>(text[at + i]), out);
    } else {
      out.append(text, at, length);
    }
    at += length;
  }
  return out;
}

}  // namespace

std::string shown(const std::string& text) { return shownText(text, false); }

std::string shownLines(const std::string& text) { return shownText(text, true); }

}  // namespace cli
