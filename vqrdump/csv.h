// The samples of a data file as CSV, as vqrdump --csv prints them.
#ifndef VQR_VQRDUMP_CSV_H
#define VQR_VQRDUMP_CSV_H

#include <iosfwd>
#include <string>

#include "datafile/vqr.h"

namespace vqrdump {

// Writes the header row "time,NAME,..." and then one row per grid index from from, at
// most count rows (count < 0: all), never past the end of the grid. The channels are read
// in bounded blocks, so memory does not grow with the file. Returns "" or, when a channel
// cannot be read, the error line. Stops early when out fails; the caller checks out.
std::string writeCsv(ivqr& file, int from, int count, std::ostream& out);

// A field as RFC 4180 writes it: quoted, with doubled quotes, when it holds a comma,
// a quote or a line end.
std::string csvField(const std::string& text);

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_CSV_H
