#include "vqrdump/csv.h"

#include <algorithm>
#include <charconv>
#include <ostream>
#include <vector>

#include "vqrdump/grid.h"

namespace vqrdump {

namespace {

// Values held at once over all channels: about 8 MiB of doubles.
constexpr long long blockValues = 1 << 20;
constexpr long long maxBlockRows = 1 << 16;

// The shortest text that reads back to the same double, in the C locale.
void appendNumber(std::string& text, double value) {
  char digits[32];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, result.ptr);
}

std::string columnName(const chan& c) {
  return csvField(c.Name().empty() ? std::to_string(c.Channel()) : c.Name());
}

}  // namespace

std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char ch : text) {
    if (ch == '"') quoted += '"';
    quoted += ch;
  }
  return quoted + '"';
}

std::string writeCsv(ivqr& file, int from, int count, std::ostream& out) {
  const int channels = file.Channels();
  std::string text = "time";
  for (int i = 0; i < channels; ++i) text += ',' + columnName(*file.Chan(i));
  out << text << '\n';

  const long long end =
      std::min<long long>(file.Length(), count < 0 ? file.Length() : 0LL + from + count);
  const long long blockRows =
      std::clamp<long long>(blockValues / std::max(channels, 1), 1, maxBlockRows);
  std::vector<double> values(static_cast<std::size_t>(blockRows * channels));

  for (long long first = from; first < end && out; first += blockRows) {
    const int rows = static_cast<int>(std::min(blockRows, end - first));
    // Each channel is read through its own record, so duplicate numbers stay apart.
    for (int i = 0; i < channels; ++i) {
      chan& c = *file.Chan(i);
      if (c.read<double>(rows, &values[i * blockRows], static_cast<int>(first)) > 0)
        return "Data reading error : channel " + std::to_string(c.Channel());
    }
    text.clear();
    for (int r = 0; r < rows; ++r) {
      text += instantText(file, static_cast<int>(first) + r);
      for (int i = 0; i < channels; ++i) {
        const double value = values[i * blockRows + r];
        text += ',';
        if (UNDEF::isValid(value)) appendNumber(text, value);
      }
      text += '\n';
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  return "";
}

}  // namespace vqrdump
