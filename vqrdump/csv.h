// The samples of a data file as CSV, as vqrdump --csv prints them.
#ifndef VQR_VQRDUMP_CSV_H
#define VQR_VQRDUMP_CSV_H

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/selection.h"
#include "cli/time_forms.h"
#include "datafile/vqr.h"
#include "vqrdump/options.h"

namespace vqrdump {

// Writes the header row "time,NAME,..." (with --units: "NAME [UNIT]") for the chosen
// channels (list indices) and then one row per grid index of rows (with --defined-only,
// only the rows where a chosen channel has a defined sample): the instant in the form of
// --time, then each value with the digits of its stored sample (--exact: the shortest
// text of the double itself). The channels are read in bounded blocks, so memory does
// not grow with the file. Returns -1, or the list index of a channel that cannot be
// read. Stops early when out fails; the caller checks out.
int writeCsv(ivqr& file, const std::vector<int>& chosen, const cli::Rows& rows,
             const Options& options, std::ostream& out);

// A field as RFC 4180 writes it: quoted, with doubled quotes, when it holds a comma,
// a quote or a line end.
std::string csvField(const std::string& text);

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_CSV_H
