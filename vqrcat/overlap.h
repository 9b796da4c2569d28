// Whether inputs laid out on one grid overlap: checked once over the inputs in time
// order, each against the furthest end of those before it.
#ifndef VQR_VQRCAT_OVERLAP_H
#define VQR_VQRCAT_OVERLAP_H

#include <vector>

namespace vqrcat {

// One input on the joined grid: [start, end) in grid indices; end == start when empty.
struct Span {
  long long start = 0;
  long long end = 0;
};

// Two inputs that overlap, as positions in the list of spans.
struct Overlap {
  int earlier = -1;  // -1: none overlap
  int later = -1;
};

// The first overlap in spans, whose starts do not decrease: the first non-empty span that
// starts before an earlier one ends, with the earlier one that reaches furthest (of equal
// ends, the first). Sorted by start, a span overlaps some earlier one exactly when it
// starts before the largest end so far: one pass, whatever lies between the two. An empty
// span overlaps nothing.
Overlap firstOverlap(const std::vector<Span>& spans);

}  // namespace vqrcat

#endif  // VQR_VQRCAT_OVERLAP_H
