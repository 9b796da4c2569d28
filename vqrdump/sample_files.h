// The check of each channel's sample file against its header.
#ifndef VQR_VQRDUMP_SAMPLE_FILES_H
#define VQR_VQRDUMP_SAMPLE_FILES_H

#include <iosfwd>
#include <string>
#include <vector>

#include "datafile/vqr.h"

namespace vqrdump {

// What is wrong with the sample file of a channel that stores samples: "missing", "not a
// regular file" (a directory, a FIFO, a device or a socket: it is never opened, so a
// reader cannot block on it), "not readable" or "shorter than the header says"; "" when
// it is fine or the channel stores no samples (such a file is never opened).
std::string sampleFileProblem(const chan& c);

// The line that reports a channel's problem: "vqrdump: NAME: channel N: REASON".
std::string channelProblemLine(const ivqr& file, const chan& c, const std::string& reason);

// Writes one line to err for each chosen channel whose sample file has a problem, and
// returns how many there were.
int reportSampleFiles(const ivqr& file, const std::vector<int>& chosen, std::ostream& err);

// Whether path names the header or a sample file of file, under whatever name: a plot
// written there would destroy the recording it shows.
bool isFileOf(const ivqr& file, const std::string& path);

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_SAMPLE_FILES_H
