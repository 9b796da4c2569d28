// Where each input of a run goes: under OUTPUT, or into a directory under its own name,
// as cp(1) and mv(1) take their operands.
#ifndef VQR_VQRCP_TARGETS_H
#define VQR_VQRCP_TARGETS_H

#include <iosfwd>
#include <string>

#include "vqrcp/options.h"

namespace vqrcp {

// The base name that input keeps in a directory: its last component, without ".vqr" (in
// any case), as the reader takes the name of a header.
std::string keptName(const std::string& input);

// Copies as options say. Into a directory (an existing one as OUTPUT, OUTPUT ending with
// '/', or after several inputs), which is opened once and reached by its descriptor
// for every copy, so that each lands in that very directory, whatever is renamed meanwhile:
// each input is copied and committed on its own, a failure reported and the others
// copied; the exit status is 1 when any failed, else 0.
int copyEach(const Options& options, std::ostream& err);

}  // namespace vqrcp

#endif  // VQR_VQRCP_TARGETS_H
