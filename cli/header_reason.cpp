/*
 * Chooses the words for a failure from a library status or an errno value. A limit on open files
 * is tested for before the general reason is used, since it says nothing about the file itself.
 */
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
  // Only headerUnreadable looks at error; with another status it is ignored.
  if (status == vqr_status::headerUnreadable && openFileLimit(error)) return tooManyOpenFiles;
  return headerReason(status);
}

bool openFileLimit(int error) { return error == EMFILE || error == ENFILE; }

std::string unreadableReason(int error) {
  return openFileLimit(error) ? tooManyOpenFiles : "cannot be read";
}

std::string unwritableFile(const std::string& path, int error) {
  return openFileLimit(error) ? path + ": " + tooManyOpenFiles : "Can't write file : " + path;
}

namespace {

// errno as the check that gave fault left it.
std::string problemOf(vqr_check::SampleFault fault, const chan& channel) {
  // errno is read before faultReason runs, as a further call could change it.
  if (fault == vqr_check::SampleFault::unopenable && openFileLimit(errno)) return tooManyOpenFiles;
  return vqr_check::faultReason(fault, channel);
}

}  // namespace

std::string sampleFileProblem(const chan& channel) {
  // Successful calls need not reset errno, so an EMFILE left from earlier work could otherwise
  // pass for this check's result.
  errno = 0;
  const vqr_check::SampleFault fault = vqr_check::checkSamples(channel);
  return problemOf(fault, channel);
}

std::string openedSampleFileProblem(chan& channel) {
  errno = 0;
  const vqr_check::SampleFault fault = vqr_check::checkOpened(channel);
  return problemOf(fault, channel);
}

}  // namespace cli
