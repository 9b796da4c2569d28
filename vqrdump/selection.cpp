/*
 * Turns channel entries and row bounds into list indices and a half-open range of grid rows. Each
 * bound, given as an index or an instant, is first brought to a grid index; the count and the
 * grid's length then clip the range. A failure puts its message in problem and returns false, with
 * rows left untouched.
 */
#include "vqrdump/selection.h"

#include <algorithm>
#include <charconv>

#include "vqrdump/grid.h"

namespace vqrdump {

namespace {

int channelNamed(const ivqr& file, const std::string& entry) {
  // An entry of digits is compared as a number, so 007 finds channel 7. An empty entry passes this
  // test too, but from_chars then fails and no channel is found, as for a number too large for
  // int.
  const bool isNumber = entry.find_first_not_of("0123456789") == std::string::npos;
  int number = -1;
  if (isNumber) {
    auto [ptr, ec] = std::from_chars(entry.data(), entry.data() + entry.size(), number);
    if (ec != std::errc() || ptr != entry.data() + entry.size()) return -1;
  }
  for (int i = 0; i < file.Channels(); ++i) {
    const chan& c = *file.Chan(i);
    if (isNumber ? c.Channel() == number : c.Name() == entry) return i;
  }
  return -1;
}

// The grid index that an instant stands for: at or after it (rounding up) for the first
// row, at or before it for the last.
bool indexOf(const ivqr& file, const RowBound& bound, bool roundUp, int& index,
             std::string& problem) {
  const long long step = static_cast<long long>(file.Sampling());
  if (step <= 0) {
    problem = "Instants need a positive sampling interval : " + bound.text;
    return false;
  }
  const DT::date start = file.Date();
  const DT::date last = instant(file, file.Length() - 1);
  // A last instant beyond the 64-bit count leaves the grid open at its end.
  if (file.Length() == 0 || bound.when < start || (last.good() && bound.when > last)) {
    problem = "Instant outside the grid : " + bound.text;
    return false;
  }
  const long long since = bound.when.count() - start.count();
  // With a step of 10, an instant 25 after the start becomes index 3 as the first row and index 2
  // as the last, so rounding adds no row outside the asked span.
  const long long k = since / step + (roundUp && since % step != 0 ? 1 : 0);
  index = static_cast<int>(std::min<long long>(k, file.Length() - 1));
  return true;
}

}  // namespace

bool chooseChannels(const ivqr& file, const std::vector<std::string>& entries,
                    std::vector<int>& chosen, std::string& problem) {
  chosen.clear();
  if (entries.empty()) {
    for (int i = 0; i < file.Channels(); ++i) chosen.push_back(i);
    return true;
  }
  for (const std::string& entry : entries) {
    const int index = channelNamed(file, entry);
    if (index < 0) {
      problem = "Unknown channel : " + entry;
      return false;
    }
    chosen.push_back(index);
  }
  return true;
}

bool chooseRows(const ivqr& file, const Options& options, Rows& rows, std::string& problem) {
  const int length = file.Length();
  long long first = 0, end = length;
  if (options.from.kind == RowBound::index) first = options.from.gridIndex;
  if (options.to.kind == RowBound::index)
    end = std::min<long long>(end, options.to.gridIndex + 1LL);
  int index = 0;
  if (options.from.kind == RowBound::instant) {
    if (!indexOf(file, options.from, true, index, problem)) return false;
    first = index;
  }
  if (options.to.kind == RowBound::instant) {
    if (!indexOf(file, options.to, false, index, problem)) return false;
    end = index + 1LL;
  }
  // The earlier end wins: from 10 to 19 with a count of 5 gives rows 10 to 14. A negative count
  // sets no limit.
  if (options.count >= 0) end = std::min(end, first + options.count);
  // A first row beyond the grid, or a last row before the first, ends as an empty range with end
  // equal to first.
  rows.first = static_cast<int>(std::min<long long>(first, length));
  rows.end = static_cast<int>(std::max<long long>(std::min<long long>(end, length), rows.first));
  return true;
}

}  // namespace vqrdump
