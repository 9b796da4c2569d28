// The report of the chosen channels whose sample files cannot give their samples.
#ifndef VQR_VQRDUMP_SAMPLE_FILES_H
#define VQR_VQRDUMP_SAMPLE_FILES_H

#include <iosfwd>
#include <string>
#include <vector>

#include "datafile/vqr.h"

namespace vqrdump {

// The line that reports a channel's problem: "vqrdump: NAME: channel N: REASON".
std::string channelProblemLine(const ivqr& file, const chan& c, const std::string& reason);

// Writes one line to err for each chosen channel whose sample file the library's check
// refuses (datafile/sample_check.h), and returns how many there were.
int reportSampleFiles(const ivqr& file, const std::vector<int>& chosen, std::ostream& err);

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_SAMPLE_FILES_H
