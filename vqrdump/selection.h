// Which channels and which rows of the time grid a run of vqrdump shows.
#ifndef VQR_VQRDUMP_SELECTION_H
#define VQR_VQRDUMP_SELECTION_H

#include <string>
#include <vector>

#include "datafile/vqr.h"
#include "vqrdump/options.h"

namespace vqrdump {

// Grid indices first .. end - 1; empty when end <= first.
struct Rows {
  int first = 0;
  int end = 0;
  int count() const { return end > first ? end - first : 0; }
};

// The list indices (for ivqr::Chan) of the channels that entries name, in their order:
// an entry of digits only is a channel number, any other a channel name; each picks the
// first channel in header order that carries it. No entries: every channel. False, with
// the message in problem, for an entry that no channel carries.
bool chooseChannels(const ivqr& file, const std::vector<std::string>& entries,
                    std::vector<int>& chosen, std::string& problem);

// The rows that --from, --to and --count choose. An index past the grid's end clips the
// range; an instant must lie inside the grid, from its first to its last instant, and
// needs a positive sampling interval. False, with the message in problem, otherwise.
bool chooseRows(const ivqr& file, const Options& options, Rows& rows, std::string& problem);

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_SELECTION_H
