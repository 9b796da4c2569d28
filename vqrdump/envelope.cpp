#include "vqrdump/envelope.h"

#include <algorithm>

#include "vqrdump/block_reduce.h"

namespace vqrdump {

Envelope::Envelope(int columns, int rows)
    : rows_(rows), columns_(static_cast<std::size_t>(std::max(0, std::min(columns, rows)))) {}

void Envelope::summarize(const double* values, int n, int firstRow, EnvelopeBlock& block) const {
  block.parts.clear();
  long long row = firstRow;
  const long long end = static_cast<long long>(firstRow) + n;
  while (row < end) {
    // One division per column, not per sample.
    const int c = columnOf(row);
    const long long stop = std::min(end, firstRowOf(c + 1));
    EnvelopeBlock::Part part{c, std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    finiteExtremes(values + (row - firstRow), static_cast<int>(stop - row), part.min, part.max);
    block.parts.push_back(part);
    row = stop;
  }
}

void Envelope::add(const EnvelopeBlock& block) {
  // The same choices as finiteExtremes makes: a later value replaces only a smaller (or
  // greater) one, so that of equal values (0 and -0) the earlier stays.
  for (const EnvelopeBlock::Part& part : block.parts) {
    EnvelopeColumn& column = columns_[static_cast<std::size_t>(part.column)];
    column.min = part.min < column.min ? part.min : column.min;
    column.max = part.max > column.max ? part.max : column.max;
  }
}

void Envelope::add(const double* values, int n, int firstRow) {
  EnvelopeBlock block;
  summarize(values, n, firstRow, block);
  add(block);
}

}  // namespace vqrdump
