// Writing a file that a reader never sees half-written: the plot of --plot.
#ifndef VQR_VQRDUMP_WHOLE_FILE_H
#define VQR_VQRDUMP_WHOLE_FILE_H

#include <string>

namespace vqrdump {

// Puts bytes under path whole or not at all: they go to a new temporary file beside
// path, made by this call (never an existing file or a link), which reaches the disk and
// is then renamed over path. An existing path keeps its permissions; a new one gets 0666
// less the umask. False on any failure; a failure before the rename (a full disk, the
// file-size limit) removes the temporary file and leaves path as it was.
bool writeWholeFile(const std::string& path, const std::string& bytes);

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_WHOLE_FILE_H
