#include "cli/header_reason.h"

#include "datafile/codes.h"

namespace cli {

std::string headerReason(int status) {
  std::string reason = vqr_status::reason(status);
  if (status == vqr_status::fileNameMismatch)
    reason += " (copied or renamed by hand: vqredit --fix-name repairs it)";
  return reason;
}

}  // namespace cli
