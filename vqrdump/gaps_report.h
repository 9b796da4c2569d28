// vqrdump --gaps: where the chosen channels have no data, as a table or as JSON.
#ifndef VQR_VQRDUMP_GAPS_REPORT_H
#define VQR_VQRDUMP_GAPS_REPORT_H

#include <iosfwd>
#include <vector>

#include "cli/selection.h"
#include "datafile/vqr.h"
#include "vqrdump/options.h"

namespace vqrdump {

// Writes, for each chosen channel (list indices) in turn, its gaps within rows of at
// least --min-gap samples (first and last grid index, their instants in the form of
// --time, the samples), then per channel the number of those gaps and their samples; as
// tables or (--json) as one JSON object. The gaps are written as they are found, so
// memory stays bounded however many there are. Returns -1, or the list index of a
// channel that cannot be read (the output then ends where it was).
int writeGaps(ivqr& file, const std::vector<int>& chosen, const cli::Rows& rows,
              const Options& options, std::ostream& out);

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_GAPS_REPORT_H
