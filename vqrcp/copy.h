// A run of vqrcp: the recording copied (or moved) under its new name, whole or not at all.
#ifndef VQR_VQRCP_COPY_H
#define VQR_VQRCP_COPY_H

#include <iosfwd>

#include "vqrcp/options.h"

namespace vqrcp {

// Copies as options say; a failure is one line on err and exit status 1, else 0.
int copyRecording(const Options& options, std::ostream& err);

}  // namespace vqrcp

#endif  // VQR_VQRCP_COPY_H
