// The check of an input channel before anything is written: a copy that would fail half
// way through is refused up front.
#ifndef VQR_COPYING_SAMPLE_CHECK_H
#define VQR_COPYING_SAMPLE_CHECK_H

#include <string>

class chan;

namespace copying {

// Whether the sample file of channel, which stores samples, can give them: a code with a
// stored form, and a regular file (a FIFO is never waited on) at least as long as the
// stored samples its header declares. False, with the reason ("its sample file F is
// missing", "... is not a regular file", "... is shorter than its header says", ...) in
// problem.
bool holdsStoredSamples(const chan& channel, std::string& problem);

}  // namespace copying

#endif  // VQR_COPYING_SAMPLE_CHECK_H
