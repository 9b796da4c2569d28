/*
 * Reports gaps while channelGaps is still finding them, so no list of gaps is kept. Both writers
 * pass it a handler that drops gaps shorter than minGap, adds the rest to the channel's Totals and
 * emits them at once. The table writer therefore fixes its column widths beforehand and prints its
 * summary after the last channel, while the JSON writer closes each channel with its counts and
 * hands text on in portions.
 */
#include "vqrdump/gaps_report.h"

#include <algorithm>
#include <ostream>
#include <string>

#include "cli/grid.h"
#include "cli/shown_text.h"
#include "vqrdump/gaps.h"
#include "vqrdump/json.h"
#include "vqrdump/range_heading.h"
#include "vqrdump/read_threads.h"
#include "vqrdump/table.h"
#include "vqrdump/text_encoding.h"

namespace vqrdump {

namespace {

// Once this much text is held after a gap, it is passed to the stream, which bounds memory for a
// channel with very many gaps.
constexpr std::size_t jsonFlushBytes = 1 << 16;

// Counts only the gaps that reach minGap, and the samples within those.
struct Totals {
  long long gaps = 0, samples = 0;
};

// Cells padded to fixed widths, known before the first gap is found, two blanks apart.
std::string line(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths) {
  std::string text;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    text += cells[i];
    // The last cell gets no padding, which is why four widths serve five cells. With width 6, the
    // cell "12" is followed by 4 + 2 blanks. The inner min keeps the unsigned difference from
    // wrapping when a cell is wider than its column: it then gets just the two blanks.
    if (i + 1 < cells.size())
      text.append(widths[i] - std::min(widths[i], characterCount(cells[i])) + 2, ' ');
  }
  return text + '\n';
}

// Returns -1 when done, or the list index of the channel whose read failed; the summary table is
// then not printed.
int writeTables(ivqr& file, const std::vector<int>& chosen, const cli::Rows& rows,
                const Options& options, std::ostream& out) {
  const bool any = rows.count() > 0;
  const auto at = [&](long long k) {
    return cli::instantText(cli::instant(file, k), options.time);
  };
  writeRangeHeading(file, rows, options.time, out);
  writeField("min gap", std::to_string(options.minGap), headingKeyWidth, out);
  if (chosen.empty()) return -1;
  // The widest cells: every instant's text is at most as wide as one of the two ends'.
  std::vector<std::size_t> widths{6, 4, 5, 4};
  for (int index : chosen) {
    const chan& c = *file.Chan(index);
    widths[0] = std::max(widths[0], std::to_string(c.Channel()).size());
    widths[1] = std::max(widths[1], characterCount(cli::shown(orDash(c.Name()))));
  }
  // An empty range has no row at rows.end - 1, so the heading widths stand.
  if (any)
    widths[2] = widths[3] = std::max({widths[2], at(rows.first).size(), at(rows.end - 1).size()});
  out << '\n' << line({"number", "name", "first", "last", "samples"}, widths);
  std::vector<Totals> totals(chosen.size());
  const int threads = readThreads();
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    chan& c = *file.Chan(chosen[i]);
    const std::string number = std::to_string(c.Channel()), name = cli::shown(orDash(c.Name()));
    // The handler changes totals and out without a lock; it may, because channelGaps calls it for
    // one gap at a time and in grid order.
    const bool read = channelGaps(
        c, rows,
        [&](int first, int last) {
          // Both ends belong to the gap, so rows 3 to 7 make 5 samples. Widening before the
          // subtraction keeps the + 1 from overflowing an int.
          const long long samples = static_cast<long long>(last) - first + 1;
          if (samples < options.minGap) return;
          ++totals[i].gaps;
          totals[i].samples += samples;
          out << line({number, name, at(first), at(last), std::to_string(samples)}, widths);
        },
        threads);
    // Gives back the channel's list index, not its position i in chosen, since the caller looks it
    // up with file.Chan.
    if (!read) return chosen[i];
  }
  std::vector<TableRow> summary{{"number", "name", "gaps", "samples"}};
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const chan& c = *file.Chan(chosen[i]);
    summary.push_back({std::to_string(c.Channel()), cli::shown(orDash(c.Name())),
                       std::to_string(totals[i].gaps), std::to_string(totals[i].samples)});
  }
  out << '\n';
  writeTable(summary, out);
  return -1;
}

int writeJson(ivqr& file, const std::vector<int>& chosen, const cli::Rows& rows,
              const Options& options, std::ostream& out) {
  JsonWriter json;
  json.beginObject();
  writeRangeHeading(file, rows, options.time, json);
  json.number("min_gap", static_cast<long long>(options.minGap));
  json.byteStrings();
  json.beginArray("channels");
  const int threads = readThreads();
  for (int index : chosen) {
    chan& c = *file.Chan(index);
    json.beginObject();
    json.number("number", static_cast<long long>(c.Channel()));
    json.text("name", c.Name());
    json.text("unit", c.Unit());
    json.beginArray("gaps");
    Totals totals;
    const bool read = channelGaps(
        c, rows,
        [&](int first, int last) {
          const long long samples = static_cast<long long>(last) - first + 1;
          if (samples < options.minGap) return;
          ++totals.gaps;
          totals.samples += samples;
          json.beginObject();
          json.number("first_index", static_cast<long long>(first));
          json.number("last_index", static_cast<long long>(last));
          json.instant("first", cli::instant(file, first), options.time);
          json.instant("last", cli::instant(file, last), options.time);
          json.number("samples", samples);
          json.endObject();
          // Taking the text leaves the writer's nesting state alone, so the next gap still gets
          // its comma and indentation.
          if (json.size() >= jsonFlushBytes) out << json.take();
        },
        threads);
    // The text held so far is still written, which leaves the JSON document unclosed after the
    // last gap found.
    if (!read) {
      out << json.take();
      return index;
    }
    json.endArray();
    json.number("gap_count", totals.gaps);
    json.number("samples", totals.samples);
    // Gap objects collect their keys separately, so this list still holds the channel's own name
    // and unit where they were written byte by byte.
    json.byteStrings();
    json.endObject();
  }
  json.endArray();
  json.endObject();
  out << json.finish();
  return -1;
}

}  // namespace

int writeGaps(ivqr& file, const std::vector<int>& chosen, const cli::Rows& rows,
              const Options& options, std::ostream& out) {
  return options.json ? writeJson(file, chosen, rows, options, out)
                      : writeTables(file, chosen, rows, options, out);
}

}  // namespace vqrdump
