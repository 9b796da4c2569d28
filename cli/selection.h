// Which channels and which rows of the time grid a program works on: the options
// --channels, --from, --to and --count, read and applied to a data file.
#ifndef VQR_CLI_SELECTION_H
#define VQR_CLI_SELECTION_H

#include <string>
#include <vector>

#include "cli/time_forms.h"
#include "datafile/vqr.h"
#include "datetime/datetime.h"

namespace cli {

// One end of the row range as given: nothing, a grid index or an instant.
struct RowBound {
  enum Kind { none, index, instant } kind = none;
  int gridIndex = 0;
  DT::date when;
  std::string text;  // as given, for messages
};

// The rows that --from, --to and --count ask for.
struct RowRange {
  RowBound from, to;
  int count = -1;  // rows at most; -1: up to the end of the range
  bool given() const {
    return from.kind != RowBound::none || to.kind != RowBound::none || count >= 0;
  }
};

// Grid indices first .. end - 1; empty when end <= first.
struct Rows {
  int first = 0;
  int end = 0;
  int count() const { return end > first ? end - first : 0; }
};

// Whether name is one of --from, --to and --count.
bool isRowOption(const std::string& name);

// Reads the value of --from or --to (a grid index, digits only, or an instant in one of
// the forms readInstant takes) or of --count (a whole number) into range. False, with
// "Bad index or instant for NAME (FORMS) : VALUE", naming the forms accepted, or "Bad
// number for --count : VALUE", otherwise.
bool readRowOption(const std::string& name, const std::string& value, RowRange& range,
                   std::string& problem);

// "--count and --to exclude each other" when both are given.
bool rowOptionsAgree(const RowRange& range, std::string& problem);

// Reads the value of --channels: comma-separated entries, none of them empty. False,
// with "Empty entry in --channels : VALUE", otherwise.
bool readChannelList(const std::string& value, std::vector<std::string>& entries,
                     std::string& problem);

// The list indices (for ivqr::Chan) of the channels that entries name, in their order:
// an entry of digits only is a channel number, any other a channel name; each picks the
// first channel in header order that carries it. No entries: every channel. False, with
// the message in problem, for an entry that no channel carries.
bool chooseChannels(const ivqr& file, const std::vector<std::string>& entries,
                    std::vector<int>& chosen, std::string& problem);

// The rows that range chooses. An index past the grid's end clips the range; an instant
// must lie inside the grid, from its first to its last instant, and needs a positive
// sampling interval. False, with the message in problem, otherwise: "Instant outside the
// grid (FIRST .. LAST) : WHEN", the grid's instants in form ("no grid points" for an
// empty grid, FIRST .. with nothing after it for a grid whose end no instant can hold).
bool chooseRows(const ivqr& file, const RowRange& range, const InstantForm& form, Rows& rows,
                std::string& problem);

}  // namespace cli

#endif  // VQR_CLI_SELECTION_H
