// The reasons that the messages of vqrcp and vqrcat give for a file they cannot use.
#ifndef VQR_COPYING_FILE_MESSAGES_H
#define VQR_COPYING_FILE_MESSAGES_H

#include <string>

class StagedOutput;

namespace copying {

// Why a header cannot be read, for the status that opening it gave: "cannot be opened",
// "its [info] file key names another data file (...)", ...
std::string headerReason(int status);

// The message for an output under base that StagedOutput::prepare refused.
std::string refusalMessage(const StagedOutput& staged, const std::string& base);

}  // namespace copying

#endif  // VQR_COPYING_FILE_MESSAGES_H
