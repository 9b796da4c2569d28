// Instants of a data file's time grid as vqrdump prints them.
#ifndef VQR_VQRDUMP_GRID_H
#define VQR_VQRDUMP_GRID_H

#include <string>

#include "datafile/vqr.h"

namespace vqrdump {

// Text of an instant with microseconds; "" for an undefined one.
std::string instantText(const DT::date& when);

// Text of the instant of grid index k; "" where the grid refuses it (a header may state
// any sampling).
std::string instantText(const ivqr& file, int k);

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_GRID_H
