// The check of an input channel before anything is written: a copy that would fail half
// way through is refused up front.
#ifndef VQR_COPYING_STORED_SAMPLES_H
#define VQR_COPYING_STORED_SAMPLES_H

#include <string>

class chan;

namespace copying {

// Whether the sample file of channel, which stores samples, can give them, by the
// library's check (datafile/sample_check.h) made on the file that the channel opens
// itself: the channel then reads that very file, and no other put under its name
// later (chan::reopen). False, with its reason ("its sample file F is missing", "its
// code txt has no stored form", ...) in problem. The file is closed again, so that a
// check of many channels holds none of them open.
bool holdsStoredSamples(chan& channel, std::string& problem);

}  // namespace copying

#endif  // VQR_COPYING_STORED_SAMPLES_H
