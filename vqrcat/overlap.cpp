#include "vqrcat/overlap.h"

namespace vqrcat {

Overlap firstOverlap(const std::vector<Span>& spans) {
  long long reach = 0;  // the largest end so far; no grid index lies before 0
  int reacher = 0;      // the first span that reaches it
  for (std::size_t k = 0; k < spans.size(); ++k) {
    const Span& span = spans[k];
    if (k > 0 && span.end > span.start && reach > span.start) return {reacher, static_cast<int>(k)};
    if (span.end > reach) {
      reach = span.end;
      reacher = static_cast<int>(k);
    }
  }
  return {};
}

}  // namespace vqrcat
