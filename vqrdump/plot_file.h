// The plot put in place as a file (--plot OUT.svg).
#ifndef VQR_VQRDUMP_PLOT_FILE_H
#define VQR_VQRDUMP_PLOT_FILE_H

#include <functional>
#include <iosfwd>
#include <string>

class ivqr;

namespace vqrdump {

// Puts the picture that render makes in place of path, whole, as datafile/whole_file.h's
// FileInPlace does: path's directory is opened once, the plot takes the lock path.lock
// and removes the temporaries path.tmpXXXXXX that killed runs left, and path is never
// one of the files of file, the recording shown, up to the rename. render returns the
// exit status of its failure (having reported it on err), or 0 with the picture in svg.
// The exit status; failures reported on err.
int savePlot(const ivqr& file, const std::string& path,
             const std::function<int(std::string& svg)>& render, std::ostream& err);

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_PLOT_FILE_H
