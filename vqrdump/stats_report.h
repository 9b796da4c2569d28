// vqrdump --stats: the statistics of the chosen channels as a table or as JSON.
#ifndef VQR_VQRDUMP_STATS_REPORT_H
#define VQR_VQRDUMP_STATS_REPORT_H

#include <iosfwd>
#include <vector>

#include "cli/selection.h"
#include "cli/time_forms.h"
#include "datafile/vqr.h"
#include "vqrdump/options.h"

namespace vqrdump {

// Computes the statistics of each chosen channel (list indices) over rows, the channels
// on several threads, and writes them, as a table or (--json) as one JSON object, instants in the
// form of --time. The minimum and maximum are stored samples, shown with their digits (--exact: the
// shortest text of the double); the mean and the standard deviation are the shortest texts of their
// doubles. Returns -1, or the list index of the first chosen channel that cannot be read; nothing
// is written then.
int writeStats(ivqr& file, const std::vector<int>& chosen, const cli::Rows& rows,
               const Options& options, std::ostream& out);

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_STATS_REPORT_H
