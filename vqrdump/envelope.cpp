#include "vqrdump/envelope.h"

#include <algorithm>

#include "vqrdump/block_reduce.h"

namespace vqrdump {

Envelope::Envelope(int columns, int rows)
    : rows_(rows), columns_(static_cast<std::size_t>(std::max(0, std::min(columns, rows)))) {}

void Envelope::add(const double* values, int n, int firstRow) {
  long long row = firstRow;
  const long long end = static_cast<long long>(firstRow) + n;
  while (row < end) {
    // One division per column, not per sample.
    const int c = columnOf(row);
    const long long stop = std::min(end, firstRowOf(c + 1));
    EnvelopeColumn& column = columns_[static_cast<std::size_t>(c)];
    finiteExtremes(values + (row - firstRow), static_cast<int>(stop - row), column.min, column.max);
    row = stop;
  }
}

}  // namespace vqrdump
