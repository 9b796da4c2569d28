// Instants of a data file's time grid.
#ifndef VQR_VQRDUMP_GRID_H
#define VQR_VQRDUMP_GRID_H

#include "datafile/vqr.h"

namespace vqrdump {

// The instant of grid index k, date + k * sampling; undefined for a negative k, and when
// it does not fit the 64-bit microsecond count (a header may state any sampling).
DT::date instant(const ivqr& file, int k);

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_GRID_H
