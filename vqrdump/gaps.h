// The stretches of a channel without data: grid indices where it stores nothing or an
// undefined sample.
#ifndef VQR_VQRDUMP_GAPS_H
#define VQR_VQRDUMP_GAPS_H

#include <functional>

#include "cli/selection.h"
#include "datafile/vqr.h"

namespace vqrdump {

// Called with the first and the last grid index of each gap, in grid order.
using GapHandler = std::function<void(int first, int last)>;

// Hands each gap of channel c within rows to onGap in the order of the grid, in one pass
// over the stored samples, one bounded block at a time, on up to `threads` threads with
// the outcome of one (onGap is called one gap at a time, in order, on one of the
// threads); the rows outside the channel's stretch are never read. False when a read
// fails.
bool channelGaps(chan& c, const cli::Rows& rows, const GapHandler& onGap, int threads = 1);

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_GAPS_H
