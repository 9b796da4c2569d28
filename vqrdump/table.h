// Plain-text tables as vqrdump prints them.
#ifndef VQR_VQRDUMP_TABLE_H
#define VQR_VQRDUMP_TABLE_H

#include <iosfwd>
#include <string>
#include <vector>

namespace vqrdump {

using TableRow = std::vector<std::string>;

// Columns as wide as their widest cell, two blanks apart; the last one is not padded.
void writeTable(const std::vector<TableRow>& rows, std::ostream& out);

// "key" padded to width, then the value; lines after the first of a multi-line value are
// indented to the value's column, so a comment keeps its lines and stays readable.
void writeField(const std::string& key, const std::string& value, std::size_t width,
                std::ostream& out);

// An empty text as "-".
inline std::string orDash(const std::string& text) { return text.empty() ? "-" : text; }

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_TABLE_H
