/*
 * Turns the texts of the row and channel options into positions in a file, in two stages.
 * readRowOption and readChannelList check only the form and need no file; chooseRows and
 * chooseChannels then resolve the result against an open one. rowOptionsAgree belongs between
 * them, once all row options are read, because chooseRows does not repeat its check. Rows come out
 * as a half-open range, and a false return leaves the message in problem.
 */
#include "cli/selection.h"

#include <algorithm>
#include <charconv>

#include "cli/command_line.h"
#include "cli/grid.h"
#include "cli/time_forms.h"

namespace cli {

namespace {

// Gives the position in the file, not the channel number, or -1 for no match. An entry of digits
// is compared with numbers only, so a channel whose name is "12" cannot be chosen by that name.
// The first match wins.
int channelNamed(const ivqr& file, const std::string& entry) {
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
bool indexOf(const ivqr& file, const RowBound& bound, bool roundUp, const InstantForm& form,
             int& index, std::string& problem) {
  const long long step = static_cast<long long>(file.Sampling());
  if (step <= 0) {
    problem = "Instants need a positive sampling interval : " + bound.text;
    return false;
  }
  const DT::date start = file.Date();
  // For an empty file this asks for index -1, but the tests below look at Length() first and leave
  // the result unused.
  const DT::date last = instant(file, file.Length() - 1);
  // A last instant beyond the 64-bit count leaves the grid open at its end.
  if (file.Length() == 0 || bound.when < start || (last.good() && bound.when > last)) {
    // The grid's range in the form of the output; an empty grid has none.
    const std::string range = file.Length() == 0
                                  ? "no grid points"
                                  : instantText(start, form) + " .. " + instantText(last, form);
    problem = "Instant outside the grid (" + range + ") : " + bound.text;
    return false;
  }
  // Not negative, since an instant before start was refused above, so the division below rounds
  // down.
  const long long since = bound.when.count() - start.count();
  // With a step of 10 and since 25, the first row becomes 2 + 1 = 3 and the last row 2; with since
  // 20 both are 2.
  const long long k = since / step + (roundUp && since % step != 0 ? 1 : 0);
  // The limit matters when last is undefined and the instant had no upper check; it also keeps k
  // within int.
  index = static_cast<int>(std::min<long long>(k, file.Length() - 1));
  return true;
}

bool allDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A grid index (digits only) or an instant in one of the forms readInstant takes.
bool rowBound(const std::string& text, RowBound& bound) {
  bound.text = text;
  // Digits alone are settled as an index here: "20240101" is never tried as an instant, and one
  // too large for int is refused.
  if (allDigits(text)) {
    bound.kind = RowBound::index;
    return wholeNumber(text, bound.gridIndex);
  }
  bound.kind = RowBound::instant;
  return readInstant(text, bound.when);
}

}  // namespace

bool isRowOption(const std::string& name) {
  return name == "--from" || name == "--to" || name == "--count";
}

bool readRowOption(const std::string& name, const std::string& value, RowRange& range,
                   std::string& problem) {
  if (name == "--count") {
    if (wholeNumber(value, range.count)) return true;
    problem = "Bad number for --count : " + value;
    return false;
  }
  if (rowBound(value, name == "--from" ? range.from : range.to)) return true;
  problem = "Bad index or instant for " + name + " (a grid index, " + instantForms + ") : " + value;
  return false;
}

bool rowOptionsAgree(const RowRange& range, std::string& problem) {
  // A negative count means that --count was not given; --count 0 is a given one and still excludes
  // --to.
  if (range.count < 0 || range.to.kind == RowBound::none) return true;
  problem = "--count and --to exclude each other";
  return false;
}

bool readChannelList(const std::string& value, std::vector<std::string>& entries,
                     std::string& problem) {
  entries.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = value.find(',', start);
    const std::size_t end = comma == std::string::npos ? value.size() : comma;
    // Catches an empty value and a leading, doubled or trailing comma: for "1," the second round
    // has start and end both at 2.
    if (end == start) {
      problem = "Empty entry in --channels : " + value;
      return false;
    }
    entries.push_back(value.substr(start, end - start));
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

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
    // The order of the entries is kept, and a channel named twice is chosen twice.
    chosen.push_back(index);
  }
  return true;
}

bool chooseRows(const ivqr& file, const RowRange& range, const InstantForm& form, Rows& rows,
                std::string& problem) {
  const int length = file.Length();
  long long first = 0, end = length;
  if (range.from.kind == RowBound::index) first = range.from.gridIndex;
  // The --to row is included, so end lies one past it. 1LL makes the sum a long long, which an
  // index of INT_MAX needs.
  if (range.to.kind == RowBound::index) end = std::min<long long>(end, range.to.gridIndex + 1LL);
  int index = 0;
  if (range.from.kind == RowBound::instant) {
    if (!indexOf(file, range.from, true, form, index, problem)) return false;
    first = index;
  }
  if (range.to.kind == RowBound::instant) {
    if (!indexOf(file, range.to, false, form, index, problem)) return false;
    end = index + 1LL;
  }
  // Counts from first before it is limited to the grid: first 90 and count 20 in 100 rows give
  // min(100, 110) = 100.
  if (range.count >= 0) end = std::min(end, first + range.count);
  // Unlike an instant, an index beyond the grid is no fault but is cut to length, which can leave
  // no rows.
  rows.first = static_cast<int>(std::min<long long>(first, length));
  // end never falls below first: --from 5 --to 3 gives end 4, raised to 5, an empty range.
  rows.end = static_cast<int>(std::max<long long>(std::min<long long>(end, length), rows.first));
  return true;
}

}  // namespace cli
