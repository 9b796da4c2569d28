#include "vqrdump/describe.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "vqrdump/grid.h"

namespace vqrdump {

namespace {

using Row = std::array<std::string, 5>;
constexpr std::size_t columns = std::tuple_size<Row>::value;

std::string orDash(const std::string& text) { return text.empty() ? "-" : text; }

std::string codeText(int code) {
  return code >= 0 && code < chan::codes ? chan::cod[code] : "none";
}

// First and last grid index that the sample file holds.
std::string stretchText(const chan& c) {
  if (c.Samples() <= 0) return "none";
  const long long last = static_cast<long long>(c.Offset()) + c.Samples() - 1;
  return std::to_string(c.Offset()) + ".." + std::to_string(last);
}

std::string dateText(const DT::date& when) { return when.good() ? instantText(when) : "undefined"; }

// Columns as wide as their widest cell, two blanks apart; the last one is not padded.
void writeTable(const std::vector<Row>& rows, std::ostream& out) {
  std::array<std::size_t, columns> width{};
  for (const Row& row : rows)
    for (std::size_t i = 0; i < columns; ++i) width[i] = std::max(width[i], row[i].size());
  for (const Row& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < columns; ++i) {
      line += row[i];
      if (i + 1 < columns) line.append(width[i] - row[i].size() + 2, ' ');
    }
    out << line << '\n';
  }
}

}  // namespace

void describe(const ivqr& file, std::ostream& out) {
  const int length = file.Length();
  out << "file      " << file.File() << ivqr::ext << '\n'
      << "start     " << dateText(file.Date()) << '\n'
      << "sampling  " << file.Sampling().get() << '\n'
      << "length    " << length << '\n'
      << "end       " << (length > 0 ? dateText(file.EDate()) : "none") << '\n'
      << "channels  " << file.Channels() << '\n';
  if (file.Channels() == 0) return;

  std::vector<Row> rows{{"number", "name", "unit", "code", "stored"}};
  for (int i = 0; i < file.Channels(); ++i) {
    const chan& c = *file.Chan(i);
    rows.push_back({std::to_string(c.Channel()), orDash(c.Name()), orDash(c.Unit()),
                    codeText(c.Code()), stretchText(c)});
  }
  out << '\n';
  writeTable(rows, out);
}

}  // namespace vqrdump
