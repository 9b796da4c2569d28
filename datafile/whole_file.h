// Replacing a file whole: what the header replacement of vqr::close does, for any file.
//
//   if (!replaceFile("plot.svg", svg)) { /* plot.svg is as it was, or see below */ }
#ifndef VQR_DATAFILE_WHOLE_FILE_H
#define VQR_DATAFILE_WHOLE_FILE_H

#include <string>

// Puts bytes under path whole or not at all. They go to a new temporary file beside path,
// made by this call (never an existing file or a link), which reaches the disk before it
// is renamed over path (datafile/internal/temporary_file.h), and the rename reaches the
// disk with the directory. A regular file being replaced keeps its permission bits (the
// 0777 ones), and its owner and group where the caller may give them; a new one gets
// 0666 less the umask (reading the umask would mean setting it, for every thread of
// the process). False on any failure: before the rename (a full disk, the file-size
// limit), path is left as it was and the temporary file removed; after it, the new file
// is in place and the failure is reported all the same, since it may not survive a crash.
bool replaceFile(const std::string& path, const std::string& bytes);

#endif  // VQR_DATAFILE_WHOLE_FILE_H
