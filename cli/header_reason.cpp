#include "cli/header_reason.h"

#include <cerrno>

#include "datafile/codes.h"
#include "datafile/sample_check.h"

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

std::string sampleFileProblem(const chan& channel) {
  errno = 0;
  const vqr_check::SampleFault fault = vqr_check::checkSamples(channel);
  if (fault == vqr_check::SampleFault::unopenable && openFileLimit(errno)) return tooManyOpenFiles;
  return vqr_check::faultReason(fault, channel);
}

}  // namespace cli
