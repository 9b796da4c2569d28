// Why a program cannot read a recording's header, or open a file, in the same words in
// every program.
#ifndef VQR_CLI_HEADER_REASON_H
#define VQR_CLI_HEADER_REASON_H

#include <string>

class chan;

namespace cli {

// The reason of the status that opening a header gave, in the data-file library's words
// (vqr_status::reason), with the way out for a recording copied or renamed by hand,
// whose [info] file key still names the data file it was written for.
std::string headerReason(int status);
// The same where the open failed with error (errno): tooManyOpenFiles for a limit.
std::string headerReason(int status, int error);

// The reason for a file that could not be opened because the process or the whole system
// has as many files open as it may (EMFILE, ENFILE): a limit (ulimit -n), not a fault of
// the file, which other reasons would blame.
inline constexpr const char* tooManyOpenFiles = "too many open files";
// Whether error (errno) is such a limit.
bool openFileLimit(int error);

// The reason for a channel's sample file that cannot be read, error as the read left
// errno: "cannot be read", or tooManyOpenFiles.
std::string unreadableReason(int error);
// The message for a file that could not be written, error as the write left errno:
// "Can't write file : PATH", or "PATH: too many open files".
std::string unwritableFile(const std::string& path, int error);

// What the library's check of channel's sample file finds (vqr_check::sampleProblem, ""
// for nothing), with tooManyOpenFiles for a file that a limit kept from being opened.
std::string sampleFileProblem(const chan& channel);
// The same of the file that channel opens and keeps open for its reads
// (vqr_check::checkOpened): for a program that must act on what it checked.
std::string openedSampleFileProblem(chan& channel);

}  // namespace cli

#endif  // VQR_CLI_HEADER_REASON_H
