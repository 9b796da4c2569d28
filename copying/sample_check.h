// The check of an input channel before anything is written: a copy that would fail half
// way through is refused up front; and again on the file opened to be copied.
#ifndef VQR_COPYING_SAMPLE_CHECK_H
#define VQR_COPYING_SAMPLE_CHECK_H

#include <string>

class chan;

namespace copying {

// Whether the sample file of channel, which stores samples, can give them, by the
// library's check (datafile/sample_check.h). False, with its reason ("its sample file F
// is missing", "its code txt has no stored form", ...) in problem.
bool holdsStoredSamples(const chan& channel, std::string& problem);

// The same check, made on the file that channel opens to be read and keeps open until
// it is closed: the samples copied are those of the file checked, whatever another
// process puts under its name meanwhile (vqr_check::checkOpened).
bool opensStoredSamples(chan& channel, std::string& problem);

}  // namespace copying

#endif  // VQR_COPYING_SAMPLE_CHECK_H
