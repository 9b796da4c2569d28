// The description of a data file, as vqrdump prints it without --csv.
#ifndef VQR_VQRDUMP_DESCRIBE_H
#define VQR_VQRDUMP_DESCRIBE_H

#include <iosfwd>

#include "datafile/vqr.h"

namespace vqrdump {

// Writes the header's description: the file, its grid (start, sampling, length, end) and
// a table of the channels with number, name, unit, code and stored stretch.
void describe(const ivqr& file, std::ostream& out);

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_DESCRIBE_H
