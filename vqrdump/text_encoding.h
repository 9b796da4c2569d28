// Header strings are bytes; JSON and SVG need Unicode text.
#ifndef VQR_VQRDUMP_TEXT_ENCODING_H
#define VQR_VQRDUMP_TEXT_ENCODING_H

#include <string>

namespace vqrdump {

// Whether bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF).
bool validUtf8(const std::string& bytes);

// bytes themselves when they are valid UTF-8; otherwise every byte as the code point of
// the same value (U+0000 to U+00FF), written in UTF-8, so that no byte is lost.
std::string asUtf8(const std::string& bytes);

// The characters of bytes as a terminal shows them, by which tables pad their columns: one
// per UTF-8 sequence ("°C" is two), one per byte that is not part of one.
std::size_t characterCount(const std::string& bytes);

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_TEXT_ENCODING_H
