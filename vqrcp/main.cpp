// vqrcp: copies, renames or cuts a recording under a new name, or recordings into a
// directory.
// Exit status: 0 done, 1 an error, 2 wrong usage.
#include <signal.h>

#include <iostream>
#include <string>

#include "cli/command_line.h"
#include "cli/standard_streams.h"
#include "vqrcp/options.h"
#include "vqrcp/targets.h"

int main(int argc, char** argv) {
  // Started with a standard stream closed, a program would print into the next file it
  // opens under that descriptor.
  if (!cli::openMissingStandardStreams()) return 1;
  // A file-size limit (ulimit -f) makes a write fail with EFBIG, which the run reports
  // after removing what it staged, instead of ending the process.
  (void)::signal(SIGXFSZ, SIG_IGN);
  vqrcp::Options options;
  std::string problem;
  switch (vqrcp::parse(argc, argv, options, problem)) {
    case cli::Parsed::fault:
      return cli::usageFault("vqrcp", problem, std::cerr);
    case cli::Parsed::help:
      return cli::printText(std::cout, vqrcp::usage(), std::cerr);
    case cli::Parsed::version:
      return cli::printText(std::cout, cli::versionText("vqrcp"), std::cerr);
    case cli::Parsed::run:
      break;
  }
  return vqrcp::copyEach(options, std::cerr);
}
