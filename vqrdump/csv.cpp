#include "vqrdump/csv.h"

#include <algorithm>
#include <ostream>

#include "cli/grid.h"
#include "vqrdump/number_text.h"

namespace vqrdump {

namespace {

// Values held at once over all channels: about 8 MiB of doubles.
constexpr long long blockValues = 1 << 20;
constexpr long long maxBlockRows = 1 << 16;

std::string columnName(const chan& c, bool units) {
  std::string name = c.Name().empty() ? std::to_string(c.Channel()) : c.Name();
  if (units && !c.Unit().empty()) name += " [" + c.Unit() + "]";
  return csvField(name);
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

int writeCsv(ivqr& file, const std::vector<int>& chosen, const cli::Rows& rows, cli::TimeForm form,
             bool units, std::ostream& out) {
  const long long channels = static_cast<long long>(chosen.size());
  std::string text = "time";
  for (int index : chosen) text += ',' + columnName(*file.Chan(index), units);
  out << text << '\n';

  const long long blockRows =
      std::clamp<long long>(blockValues / std::max(channels, 1LL), 1, maxBlockRows);
  std::vector<double> values(static_cast<std::size_t>(blockRows * channels));

  for (long long first = rows.first; first < rows.end && out; first += blockRows) {
    const int n = static_cast<int>(std::min(blockRows, rows.end - first));
    // Each channel is read through its own record, so duplicate numbers stay apart.
    for (long long i = 0; i < channels; ++i) {
      chan& c = *file.Chan(chosen[i]);
      if (c.read<double>(n, &values[i * blockRows], static_cast<int>(first)) > 0) return chosen[i];
    }
    text.clear();
    for (int r = 0; r < n; ++r) {
      text += cli::instantText(cli::instant(file, static_cast<int>(first) + r), form);
      for (long long i = 0; i < channels; ++i) {
        const double value = values[i * blockRows + r];
        text += ',';
        if (UNDEF::isValid(value)) appendNumber(text, value);
      }
      text += '\n';
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  return -1;
}

}  // namespace vqrdump
