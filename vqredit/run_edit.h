// One run of vqredit on its parsed command line.
#ifndef VQR_VQREDIT_RUN_EDIT_H
#define VQR_VQREDIT_RUN_EDIT_H

#include <iosfwd>

#include "vqredit/options.h"

namespace vqredit {

// Edits the recording that options name as the program does, printing what it prints on
// out and err; the exit status (0 or 1).
int runEdit(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace vqredit

#endif  // VQR_VQREDIT_RUN_EDIT_H
