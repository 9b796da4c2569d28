// Checks made on the input data file before its samples are read or the output is made.
#ifndef VQR_TOOL_INPUT_CHECKS_H
#define VQR_TOOL_INPUT_CHECKS_H

#include <string>

class chan;
class ivqr;

// False when the channel's sample file is a regular file too short for the stretch its
// header declares, is missing although samples are declared, or is a FIFO, a socket or a
// character device, whose reading could wait for ever. Reading such a channel
// cannot succeed, and checking first keeps a faulty header from making the tool allocate
// memory for samples that do not exist.
bool holdsItsSamples(const chan& channel);

// True when any file of the output (header base.vqr, sample files base.1 .. base.channels)
// is already one of the input's files (its header or a sample file), also under another
// path: creating the output would destroy the input.
bool overwritesInput(const ivqr& input, const std::string& outputBase, int channels);

#endif  // VQR_TOOL_INPUT_CHECKS_H
