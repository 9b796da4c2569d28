#include "vqrdump/gaps.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "datafile/undef.h"
#include "vqrdump/split_blocks.h"

namespace vqrdump {

namespace {

// A block's part: whether its first value is defined, and the rows where a value's
// being defined differs from the one before; enough to go on with the open gap.
struct GapsBlock {
  int firstRow = 0;
  bool startsDefined = false;
  std::vector<int> changes;
};

void summarize(const double* values, int n, int firstRow, GapsBlock& block) {
  block.firstRow = firstRow;
  block.changes.clear();
  bool defined = UNDEF::isValid(values[0]);
  block.startsDefined = defined;
  for (int i = 1; i < n; ++i) {
    const bool now = UNDEF::isValid(values[i]);
    if (now != defined) block.changes.push_back(firstRow + i);
    defined = now;
  }
}

}  // namespace

bool channelGaps(chan& c, const cli::Rows& rows, const GapHandler& onGap, int threads) {
  // The gap that is open, from gapFirst to the row before the one being looked at; a
  // gap may run on across blocks and into the rows after the stretch.
  int gapFirst = -1;
  const auto close = [&](int end) {
    if (gapFirst >= 0) onGap(gapFirst, end - 1);
    gapFirst = -1;
  };
  const auto step = [&](bool defined, int row) {
    if (defined && gapFirst >= 0)
      close(row);
    else if (!defined && gapFirst < 0)
      gapFirst = row;
  };
  const int stored = std::max(rows.first, std::min(c.Offset(), rows.end));
  const int storedEnd = std::max(stored, std::min(c.Length(), rows.end));
  if (rows.first < stored) gapFirst = rows.first;  // before the stretch
  const bool read = splitBlocks<GapsBlock>(c, cli::Rows{stored, storedEnd}, threads, summarize,
                                           [&](const GapsBlock& block) {
                                             bool defined = block.startsDefined;
                                             step(defined, block.firstRow);
                                             for (const int row : block.changes)
                                               step(defined = !defined, row);
                                           });
  const int error = errno;  // the read's, which the caller reports
  c.closeFile();            // only the channel being read holds an open file
  errno = error;
  if (!read) return false;
  if (storedEnd < rows.end && gapFirst < 0) gapFirst = storedEnd;  // after the stretch
  close(rows.end);
  return true;
}

}  // namespace vqrdump
