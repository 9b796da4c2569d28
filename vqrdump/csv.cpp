#include "vqrdump/csv.h"

#include <sys/resource.h>

#include <algorithm>
#include <ostream>

#include "cli/grid.h"
#include "cli/instant_writer.h"
#include "cli/number_text.h"
#include "datafile/undef.h"
#include "vqrdump/sample_digits.h"

namespace vqrdump {

namespace {

// Values held at once over all channels: about 8 MiB of doubles.
constexpr std::size_t blockValues = 1 << 20;
constexpr std::size_t maxBlockRows = 1 << 16;

// How many channels keep their files open from one block of rows to the next: half of
// what the limit on open files leaves beside a few for the rest of the run. The others
// are opened for each block and closed after it (each time the file it opened first,
// chan::closeFile), so that any number of channels reads under any limit.
std::size_t channelsKeptOpen() {
  constexpr rlim_t spare = 32;  // the standard streams, the header, the library's own
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur == RLIM_INFINITY) return std::size_t(1) << 12;
  return limit.rlim_cur > spare ? static_cast<std::size_t>((limit.rlim_cur - spare) / 2) : 0;
}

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

int writeCsv(ivqr& file, const std::vector<int>& chosen, const cli::Rows& rows,
             const Options& options, std::ostream& out) {
  const std::size_t channels = chosen.size();
  std::string text = "time";
  for (int index : chosen) text += ',' + columnName(*file.Chan(index), options.units);
  out << text << '\n';

  const std::size_t blockRows =
      std::clamp<std::size_t>(blockValues / std::max<std::size_t>(channels, 1), 1, maxBlockRows);
  std::vector<double> values(blockRows * channels);
  std::vector<SampleDigits> digits;
  if (!options.exact) {
    // The texts kept for samples met again: all of a u2 channel's alone, fewer per
    // channel when there are many, 8 MiB in all.
    std::size_t entries = 1 << 16;
    while (entries > 64 && entries * channels > (1 << 18)) entries /= 2;
    for (int index : chosen) digits.emplace_back(*file.Chan(index), entries);
  }

  const std::size_t keptOpen = channelsKeptOpen();
  cli::InstantWriter instants(options.time);
  for (int first = rows.first; first < rows.end && out;) {
    const int n = static_cast<int>(
        std::min<std::size_t>(blockRows, static_cast<std::size_t>(rows.end - first)));
    // Each channel is read through its own record, so duplicate numbers stay apart.
    for (std::size_t i = 0; i < channels; ++i) {
      chan& c = *file.Chan(chosen[i]);
      if (c.read<double>(n, &values[i * blockRows], first) > 0) return chosen[i];
      if (i >= keptOpen) c.closeFile();
    }
    text.clear();
    for (std::size_t r = 0; r < static_cast<std::size_t>(n); ++r) {
      if (options.definedOnly) {
        bool any = false;
        for (std::size_t i = 0; i < channels && !any; ++i)
          any = UNDEF::isValid(values[i * blockRows + r]);
        if (!any) continue;
      }
      instants.append(text, cli::instant(file, first + static_cast<long long>(r)));
      for (std::size_t i = 0; i < channels; ++i) {
        const double value = values[i * blockRows + r];
        text += ',';
        if (!UNDEF::isValid(value)) continue;
        if (options.exact)
          cli::appendNumber(text, value);
        else
          digits[i].append(text, value);
      }
      text += '\n';
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    first += n;
  }
  return -1;
}

}  // namespace vqrdump
