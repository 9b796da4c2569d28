// The heading that --stats and --gaps put before their tables: the file and the rows
// chosen, with the instants of the first and the last.
#ifndef VQR_VQRDUMP_RANGE_HEADING_H
#define VQR_VQRDUMP_RANGE_HEADING_H

#include <cstddef>
#include <iosfwd>

#include "cli/selection.h"
#include "cli/time_forms.h"
#include "datafile/vqr.h"
#include "vqrdump/json.h"

namespace vqrdump {

// The width of the heading's keys: "file", "rows", "from", "to" and what a mode adds.
constexpr std::size_t headingKeyWidth = 11;

// The lines file, rows ("first..last (count)" or "none"), from and to (instants in the
// given form, or "none").
void writeRangeHeading(const ivqr& file, const cli::Rows& rows, const cli::InstantForm& form,
                       std::ostream& out);

// The members file, rows (their count), from_index, to_index, from and to (the last four
// null when no row is chosen).
void writeRangeHeading(const ivqr& file, const cli::Rows& rows, const cli::InstantForm& form,
                       JsonWriter& json);

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_RANGE_HEADING_H
