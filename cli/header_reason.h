// Why a program cannot read a recording's header, in the same words in every program.
#ifndef VQR_CLI_HEADER_REASON_H
#define VQR_CLI_HEADER_REASON_H

#include <string>

namespace cli {

// The reason of the status that opening a header gave, in the data-file library's words
// (vqr_status::reason), with the way out for a recording copied or renamed by hand,
// whose [info] file key still names the data file it was written for.
std::string headerReason(int status);

}  // namespace cli

#endif  // VQR_CLI_HEADER_REASON_H
