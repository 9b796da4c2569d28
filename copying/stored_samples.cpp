/*
 * Runs the sample file check, closes the channel's file again and takes an empty reason as
 * success.
 */
#include "copying/stored_samples.h"

#include "cli/header_reason.h"
#include "datafile/chan.h"

namespace copying {

bool holdsStoredSamples(chan& channel, std::string& problem) {
  problem = cli::openedSampleFileProblem(channel);
  channel.closeFile();
  return problem.empty();
}

}  // namespace copying
