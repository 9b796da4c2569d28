// Reading one channel's samples in blocks of bounded size.
#ifndef VQR_VQRDUMP_SAMPLE_BLOCKS_H
#define VQR_VQRDUMP_SAMPLE_BLOCKS_H

#include <algorithm>
#include <vector>

#include "cli/selection.h"
#include "datafile/vqr.h"

namespace vqrdump {

// cli::Rows read at once from one channel: 512 KiB of doubles.
constexpr int blockRows = 1 << 16;

// Reads the rows of channel c in blocks and hands each to use(values, n, firstRow), the
// engineering values of grid indices firstRow .. firstRow + n - 1 (undefined ones as the
// undefined value). Memory stays at one block for any length. False when a read fails.
template <class Use>
bool forEachBlock(chan& c, const cli::Rows& rows, Use&& use) {
  std::vector<double> values(static_cast<std::size_t>(std::min(blockRows, rows.count())));
  for (int first = rows.first; first < rows.end;) {
    const int n = std::min(blockRows, rows.end - first);
    if (c.read<double>(n, values.data(), first) > 0) return false;
    use(static_cast<const double*>(values.data()), n, first);
    first += n;
  }
  return true;
}

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_SAMPLE_BLOCKS_H
