#include "copying/stored_samples.h"

#include "datafile/sample_check.h"

namespace copying {

bool holdsStoredSamples(const chan& channel, std::string& problem) {
  problem = vqr_check::sampleProblem(channel);
  return problem.empty();
}

}  // namespace copying
