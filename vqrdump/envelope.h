// The minimum and maximum of a long series per pixel column, for the plot.
#ifndef VQR_VQRDUMP_ENVELOPE_H
#define VQR_VQRDUMP_ENVELOPE_H

#include <limits>
#include <vector>

namespace vqrdump {

struct EnvelopeColumn {
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();
  // False when no defined, finite sample fell into the column: a gap in the picture.
  bool defined() const { return min <= max; }
};

// What one block of values gives its columns, worked out on its own (on any thread): the
// least and greatest defined finite value of each column it touches, in column order.
struct EnvelopeBlock {
  struct Part {
    int column;
    double min, max;
  };
  std::vector<Part> parts;
};

// rows samples laid over at most `columns` columns, each column the same share of the
// rows; with fewer rows than columns every row is a column of its own. Memory is one
// column each, whatever the number of rows, and a peak between pixels is never lost.
class Envelope {
 public:
  Envelope(int columns, int rows);

  // Adds n values of the rows firstRow .. firstRow + n - 1, counted from the range's
  // first row; undefined values and minus infinity (which has no place on an axis)
  // leave their column alone.
  void add(const double* values, int n, int firstRow);
  // The same in two steps: the block's part, then its place in the columns. Adding the
  // blocks in the same order gives the same columns, whichever thread made each part.
  void summarize(const double* values, int n, int firstRow, EnvelopeBlock& block) const;
  void add(const EnvelopeBlock& block);

  int columns() const { return static_cast<int>(columns_.size()); }
  int rows() const { return rows_; }
  const EnvelopeColumn& column(int c) const { return columns_[static_cast<std::size_t>(c)]; }
  // The column of a row, and the first row of a column: row r lies in column r*C/N.
  int columnOf(long long row) const { return static_cast<int>(row * columns() / rows_); }
  long long firstRowOf(int c) const {
    return (static_cast<long long>(c) * rows_ + columns() - 1) / columns();
  }

 private:
  int rows_;
  std::vector<EnvelopeColumn> columns_;
};

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_ENVELOPE_H
