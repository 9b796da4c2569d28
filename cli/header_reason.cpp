#include "cli/header_reason.h"

#include <cerrno>

#include "datafile/codes.h"

namespace cli {

std::string headerReason(int status) {
  std::string reason = vqr_status::reason(status);
  if (status == vqr_status::fileNameMismatch)
    reason += " (copied or renamed by hand: vqredit --fix-name repairs it)";
  return reason;
}

std::string headerReason(int status, int error) {
  if (status == vqr_status::headerUnreadable && openFileLimit(error)) return tooManyOpenFiles;
  return headerReason(status);
}

bool openFileLimit(int error) { return error == EMFILE || error == ENFILE; }

std::string unreadableReason(int error) {
  return openFileLimit(error) ? tooManyOpenFiles : "cannot be read";
}

}  // namespace cli
