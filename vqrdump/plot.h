// vqrdump --plot: a quick-look SVG picture of the chosen channels against time.
#ifndef VQR_VQRDUMP_PLOT_H
#define VQR_VQRDUMP_PLOT_H

#include <iosfwd>
#include <vector>

#include "cli/selection.h"
#include "cli/time_forms.h"
#include "datafile/vqr.h"
#include "vqrdump/envelope.h"

namespace vqrdump {

// The envelope of each chosen channel (list indices) over rows, `width` columns at
// most, read in one pass in bounded blocks, the channels on several threads. Returns -1,
// or the list index of the first chosen channel that cannot be read.
// The envelope of rows of channel c (its rows counted from rows.first), read on up to
// `threads` threads with the outcome of one; false when a read fails.
bool channelEnvelope(chan& c, const cli::Rows& rows, int threads, Envelope& envelope);

int channelEnvelopes(ivqr& file, const std::vector<int>& chosen, const cli::Rows& rows, int width,
                     std::vector<Envelope>& envelopes);

// Writes the SVG: one panel per channel, titled with its name and unit, a value axis
// and a time axis whose labels use form; each envelope column spans one pixel of a data
// area `width` pixels wide, and columns without a defined sample are gaps.
void writePlot(const ivqr& file, const std::vector<int>& chosen, const cli::Rows& rows, int width,
               const cli::InstantForm& form, const std::vector<Envelope>& envelopes,
               std::ostream& out);

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_PLOT_H
