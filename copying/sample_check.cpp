#include "copying/sample_check.h"

#include "datafile/chan.h"
#include "datafile/sample_check.h"

namespace copying {

bool holdsStoredSamples(chan& channel, std::string& problem) {
  problem = vqr_check::openedProblem(channel);
  channel.closeFile();
  return problem.empty();
}

}  // namespace copying
