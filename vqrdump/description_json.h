// The description of a data file as one JSON object (vqrdump --json).
#ifndef VQR_VQRDUMP_DESCRIPTION_JSON_H
#define VQR_VQRDUMP_DESCRIPTION_JSON_H

#include <iosfwd>
#include <vector>

#include "cli/time_forms.h"
#include "datafile/vqr.h"

namespace vqrdump {

// Writes the fields of describe() as JSON, each channel with its sample file's problem
// (null when there is none); the members are listed in the manual page.
void describeJson(const ivqr& file, const std::vector<int>& chosen, const cli::InstantForm& form,
                  std::ostream& out);

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_DESCRIPTION_JSON_H
