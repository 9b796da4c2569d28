// The description of a data file, as vqrdump prints it without a mode.
#ifndef VQR_VQRDUMP_DESCRIBE_H
#define VQR_VQRDUMP_DESCRIBE_H

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/time_forms.h"
#include "datafile/vqr.h"

namespace vqrdump {

// The text of a sample code; "none" for a code outside the table.
std::string codeText(int code);

// First and last grid index that a channel's sample file holds, "first..last", or
// "none" when it holds no sample.
std::string stretchText(const chan& c);

// Writes every header field: the file, version, site, coordinates, height, comment and the
// grid (start, sampling, length, end), then a table of the chosen channels (list indices)
// with number, name, unit, code, stored stretch, calibration, rotation, delay and sample
// file, and each channel's comment when it has one.
void describe(const ivqr& file, const std::vector<int>& chosen, const cli::InstantForm& form,
              std::ostream& out);

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_DESCRIBE_H
