// Checks made on the input data file before its samples are read or the output is made.
#ifndef VQR_TOOL_INPUT_CHECKS_H
#define VQR_TOOL_INPUT_CHECKS_H

#include <string>

class chan;

// False when the channel declares samples and its sample file is missing, is not a
// regular file (a FIFO, a socket or a terminal could make the read wait for ever), or is
// too short for the stretch its header declares. Reading such a channel cannot succeed,
// and checking every channel first reports it before anything is written.
bool holdsItsSamples(const chan& channel);

#endif  // VQR_TOOL_INPUT_CHECKS_H
