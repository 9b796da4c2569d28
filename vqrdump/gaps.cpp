#include "vqrdump/gaps.h"

#include <algorithm>

#include "datafile/undef.h"
#include "vqrdump/sample_blocks.h"

namespace vqrdump {

bool channelGaps(chan& c, const cli::Rows& rows, const GapHandler& onGap) {
  // The gap that is open, from gapFirst to the row before the one being looked at; a
  // gap may run on across blocks and into the rows after the stretch.
  int gapFirst = -1;
  const auto close = [&](int end) {
    if (gapFirst >= 0) onGap(gapFirst, end - 1);
    gapFirst = -1;
  };
  const int stored = std::max(rows.first, std::min(c.Offset(), rows.end));
  const int storedEnd = std::max(stored, std::min(c.Length(), rows.end));
  if (rows.first < stored) gapFirst = rows.first;  // before the stretch
  const bool read =
      forEachBlock(c, cli::Rows{stored, storedEnd}, [&](const double* values, int n, int firstRow) {
        for (int i = 0; i < n; ++i) {
          const bool defined = UNDEF::isValid(values[i]);
          if (defined && gapFirst >= 0)
            close(firstRow + i);
          else if (!defined && gapFirst < 0)
            gapFirst = firstRow + i;
        }
      });
  c.closeFile();  // only the channel being read holds an open file
  if (!read) return false;
  if (storedEnd < rows.end && gapFirst < 0) gapFirst = storedEnd;  // after the stretch
  close(rows.end);
  return true;
}

}  // namespace vqrdump
