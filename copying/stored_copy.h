// Stored samples appended to an output channel byte for byte, never decoded: a copy
// keeps every value exactly, undefined markers included.
#ifndef VQR_COPYING_STORED_COPY_H
#define VQR_COPYING_STORED_COPY_H

#include <cstdint>
#include <vector>

#include "datafile/vqr.h"

namespace copying {

// A new channel of output numbered number, storing from grid index offset on, with the
// description of source (name, unit, code, calibration, rotation, delay, comment) and
// no samples yet; null when output refuses it.
chan* addLike(vqr& output, const chan& source, int number, int offset);

// How appending to an output channel ended.
enum class Appended { done, readFailed, writeFailed };

// Appends count stored samples of source from its stored index first to target, whose
// code is the source's (chan::copyStored).
Appended appendStored(chan& source, int first, int count, chan& target);

// Appends count undefined markers of target's code, in blocks of bounded size.
Appended appendMarkers(chan& target, int count);

}  // namespace copying

#endif  // VQR_COPYING_STORED_COPY_H
