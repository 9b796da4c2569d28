// What a copy takes from its input: the channels chosen and the part of each channel's
// stored stretch that lies in the window of the grid, shifted to the output's grid.
#ifndef VQR_VQRCP_PLAN_H
#define VQR_VQRCP_PLAN_H

#include <string>
#include <vector>

#include "cli/selection.h"
#include "datafile/vqr.h"

namespace vqrcp {

// One output channel.
struct ChannelCopy {
  int source = 0;   // list index of the input channel
  int number = 0;   // the output channel's number
  int offset = 0;   // output grid index of its first stored sample
  int first = 0;    // index among the input channel's stored samples of the first copied
  int count = 0;    // stored samples copied
  int markers = 0;  // undefined markers stored after them
  int stored() const { return count + markers; }
};

struct CopyPlan {
  int first = 0;   // the input grid index that becomes the output's grid index 0
  int length = 0;  // the output's length: the window's
  std::vector<ChannelCopy> channels;
};

// Whether two channels of file carry the same number.
bool sharedNumbers(const ivqr& file);

// The copy of the channels chosen (list indices, in output order) over the window rows.
// renumber numbers them 1..K in that order; otherwise they keep their numbers. Each stores
// the part of its stretch inside the window. A recording's length is the largest end of
// its channels' stretches, so where no channel stores the window's last index, the
// stretch that ends last (the first of them where several do) is extended with undefined
// markers to the window's end; where no channel stores anything in the window, the first
// channel with a stored form stores one marker at the window's last index; where none has
// a stored form (txt channels only), the first stores nothing and has its offset at the
// window's end, where a channel that stores nothing ends.
CopyPlan planCopy(const ivqr& input, const std::vector<int>& chosen, bool renumber,
                  const cli::Rows& rows);

}  // namespace vqrcp

#endif  // VQR_VQRCP_PLAN_H
