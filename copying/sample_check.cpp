#include "copying/sample_check.h"

#include <cerrno>

#include "cli/header_reason.h"
#include "datafile/sample_check.h"

namespace copying {

bool holdsStoredSamples(const chan& channel, std::string& problem) {
  errno = 0;
  const vqr_check::SampleFault fault = vqr_check::checkSamples(channel);
  if (fault == vqr_check::SampleFault::unopenable && cli::openFileLimit(errno))
    problem = cli::tooManyOpenFiles;
  else
    problem = vqr_check::faultReason(fault, channel);
  return problem.empty();
}

}  // namespace copying
