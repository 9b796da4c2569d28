/*
 * Gathers the statistics of the chosen channels and prints them in one of two layouts. writeStats
 * has every channel read before it writes a byte, so a failed read leaves out untouched. The
 * results lie in a vector parallel to chosen, and both report writers walk the two by the same
 * index. Both also take the minimum and maximum from extremesOf and branch on a count of zero, so
 * table and JSON show the same digits and differ only in how they mark absent values.
 */
#include "vqrdump/stats_report.h"

#include <cmath>
#include <ostream>

#include "cli/grid.h"
#include "cli/number_text.h"
#include "cli/shown_text.h"
#include "vqrdump/channel_reads.h"
#include "vqrdump/json.h"
#include "vqrdump/range_heading.h"
#include "vqrdump/sample_digits.h"
#include "vqrdump/stats.h"
#include "vqrdump/table.h"

namespace vqrdump {

namespace {

// The minimum and maximum of a channel as texts: stored samples, with their digits.
struct Extremes {
  // Kept as texts because the JSON report writes them as numerals with the very digits that the
  // table shows.
  std::string min, max;
};

// A standard deviation, or "-" where there is none (fewer than two samples, or one of
// them minus infinity).
std::string deviationText(double value) { return std::isnan(value) ? "-" : cli::numberText(value); }

// Call only when s.count() is above 0, as the minimum and maximum mean nothing before that.
// Without exact, one SampleDigits made for the channel formats both.
Extremes extremesOf(const chan& c, const ChannelStats& s, bool exact) {
  if (exact) return {cli::numberText(s.minimum()), cli::numberText(s.maximum())};
  SampleDigits digits(c);
  return {digits.text(s.minimum()), digits.text(s.maximum())};
}

void writeTableReport(const ivqr& file, const std::vector<int>& chosen,
                      const std::vector<ChannelStats>& stats, const cli::Rows& rows,
                      const cli::InstantForm& form, bool exact, std::ostream& out) {
  writeRangeHeading(file, rows, form, out);
  // With no channel chosen the table report ends after its heading, while the JSON report still
  // gets an empty "channels" array.
  if (chosen.empty()) return;
  std::vector<TableRow> table{
      {"number", "name", "unit", "count", "min", "max", "mean", "std", "first", "last"}};
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const chan& c = *file.Chan(chosen[i]);
    const ChannelStats& s = stats[i];
    TableRow row{std::to_string(c.Channel()), cli::shown(orDash(c.Name())),
                 cli::shown(orDash(c.Unit())), std::to_string(s.count())};
    // Without a defined sample firstRow() and lastRow() are -1, which is no row to ask an instant
    // of.
    if (s.count() > 0) {
      const Extremes extremes = extremesOf(c, s, exact);
      row.insert(row.end(), {extremes.min, extremes.max, cli::numberText(s.mean()),
                             deviationText(s.standardDeviation()),
                             cli::instantText(cli::instant(file, s.firstRow()), form),
                             cli::instantText(cli::instant(file, s.lastRow()), form)});
    } else {
      // Six dashes after the four cells already there make ten, one for each column title; a new
      // column after "count" needs this number raised too.
      row.insert(row.end(), 6, "-");
    }
    table.push_back(row);
  }
  out << '\n';
  writeTable(table, out);
}

void writeJsonReport(const ivqr& file, const std::vector<int>& chosen,
                     const std::vector<ChannelStats>& stats, const cli::Rows& rows,
                     const cli::InstantForm& form, bool exact, std::ostream& out) {
  JsonWriter json;
  json.beginObject();
  writeRangeHeading(file, rows, form, json);
  json.byteStrings();
  json.beginArray("channels");
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const chan& c = *file.Chan(chosen[i]);
    const ChannelStats& s = stats[i];
    json.beginObject();
    json.number("number", static_cast<long long>(c.Channel()));
    json.text("name", c.Name());
    json.text("unit", c.Unit());
    json.number("count", s.count());
    if (s.count() > 0) {
      const Extremes extremes = extremesOf(c, s, exact);
      json.numeral("min", extremes.min);
      json.numeral("max", extremes.max);
      json.number("mean", s.mean());
      json.number("std", s.standardDeviation());
      json.instant("first", cli::instant(file, s.firstRow()), form);
      json.instant("last", cli::instant(file, s.lastRow()), form);
    } else {
      // The same keys as in the branch above, so that every channel object has one shape.
      for (const char* key : {"min", "max", "mean", "std", "first", "last"}) json.null(key);
    }
    json.byteStrings();
    json.endObject();
  }
  json.endArray();
  json.endObject();
  out << json.finish();
}

}  // namespace

int writeStats(ivqr& file, const std::vector<int>& chosen, const cli::Rows& rows,
               const Options& options, std::ostream& out) {
  // Sized in full beforehand: the callback fills stats[place] from several threads, and the vector
  // must not grow meanwhile.
  std::vector<ChannelStats> stats(chosen.size());
  std::vector<std::size_t> firstPlace;
  const int failed = readChannels(
      file, chosen,
      [&](chan& c, std::size_t place, int threads) {
        return channelStats(c, rows, stats[place], threads);
      },
      firstPlace);
  if (failed >= 0) return failed;
  // Gives each place the result held at the place that firstPlace names: with firstPlace {0, 1,
  // 0}, stats[2] becomes a copy of stats[0].
  for (std::size_t place = 0; place < chosen.size(); ++place)
    stats[place] = stats[firstPlace[place]];
  if (options.json)
    writeJsonReport(file, chosen, stats, rows, options.time, options.exact, out);
  else
    writeTableReport(file, chosen, stats, rows, options.time, options.exact, out);
  return -1;
}

}  // namespace vqrdump
