// The messages of vqrcp and vqrcat about an output they cannot write.
#ifndef VQR_COPYING_FILE_MESSAGES_H
#define VQR_COPYING_FILE_MESSAGES_H

#include <string>

class StagedOutput;

namespace copying {

// The message for an output under base that StagedOutput::prepare refused.
std::string refusalMessage(const StagedOutput& staged, const std::string& base);

}  // namespace copying

#endif  // VQR_COPYING_FILE_MESSAGES_H
