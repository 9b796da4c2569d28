#include "vqrdump/envelope.h"

#include <algorithm>
#include <cmath>

#include "datafile/undef.h"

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
    EnvelopeColumn& column = columns_[c];
    for (; row < stop; ++row) {
      const double value = values[row - firstRow];
      if (!UNDEF::isValid(value) || std::isinf(value)) continue;
      column.min = std::min(column.min, value);
      column.max = std::max(column.max, value);
    }
  }
}

}  // namespace vqrdump
