/*
 * Reduces the sample file check to a yes or no, keeping its reason.
 */
#include "copying/sample_check.h"

#include "cli/header_reason.h"

namespace copying {

bool holdsStoredSamples(const chan& channel, std::string& problem) {
  problem = cli::sampleFileProblem(channel);
  return problem.empty();
}

}  // namespace copying
