/*
 * Lays out plain text by padding with blanks, each row or field built as one string before it is
 * written. writeTable measures in characters, writeField in bytes of the key.
 */
#include "vqrdump/table.h"

#include <algorithm>
#include <ostream>

#include "vqrdump/text_encoding.h"

namespace vqrdump {

void writeTable(const std::vector<TableRow>& rows, std::ostream& out) {
  std::vector<std::size_t> width;
  for (const TableRow& row : rows) {
    // Grows only, so rows may differ in length.
    width.resize(std::max(width.size(), row.size()));
    for (std::size_t i = 0; i < row.size(); ++i)
      width[i] = std::max(width[i], characterCount(row[i]));
  }
  for (const TableRow& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size()) line.append(width[i] - characterCount(row[i]) + 2, ' ');
    }
    out << line << '\n';
  }
}

void writeField(const std::string& key, const std::string& value, std::size_t width,
                std::ostream& out) {
  std::string text = key;
  // A key that fills the width still gets one blank.
  text.append(width > key.size() ? width - key.size() : 1, ' ');
  const std::string indent(text.size(), ' ');
  for (std::size_t start = 0;;) {
    const std::size_t end = value.find('\n', start);
    text.append(value, start, end == std::string::npos ? std::string::npos : end - start);
    if (end == std::string::npos) break;
    text += '\n';
    start = end + 1;
    // No indent after a final line break, which would leave a line of blanks.
    if (start < value.size()) text += indent;
  }
  out << text << '\n';
}

}  // namespace vqrdump
