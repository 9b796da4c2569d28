// The messages of vqrcp and vqrcat about an input they cannot read and an output they
// cannot write.
#ifndef VQR_COPYING_FILE_MESSAGES_H
#define VQR_COPYING_FILE_MESSAGES_H

#include <string>

#include "datafile/staged_output.h"

class chan;
class ivqr;

namespace copying {

// The message for an output under base that StagedOutput::prepare refused; inputs names
// what it would overwrite ("the input", "an input").
std::string refusalMessage(const StagedOutput& staged, const std::string& base, const char* inputs);
// The message for a staging of target (for the output base) that did not give a file,
// error as it left errno; "" for one that did.
std::string stagingProblem(StagedOutput::Staging staging, const chan& target,
                           const std::string& base, int error);

// A channel of input that could not be read, error as the read left errno:
// "INPUT: channel N: cannot be read", or the limit on open files.
std::string unreadable(const ivqr& input, const chan& source, int error);
// An output sample file that could not be written, error as the write left errno:
// "Can't write file : FILE", or the limit on open files.
std::string unwritable(const chan& target, int error);

}  // namespace copying

#endif  // VQR_COPYING_FILE_MESSAGES_H
