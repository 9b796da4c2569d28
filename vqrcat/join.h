// A run of vqrcat: the inputs joined under the output's name, whole or not at all.
#ifndef VQR_VQRCAT_JOIN_H
#define VQR_VQRCAT_JOIN_H

#include <iosfwd>

#include "vqrcat/options.h"

namespace vqrcat {

// Joins as options say; a failure is one line on err and exit status 1, else 0.
int joinRecordings(const Options& options, std::ostream& err);

}  // namespace vqrcat

#endif  // VQR_VQRCAT_JOIN_H
