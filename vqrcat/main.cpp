// vqrcat: joins recordings that lie on one time grid into one.
// Exit status: 0 done, 1 an error, 2 wrong usage.
#include <signal.h>

#include <iostream>
#include <string>

#include "cli/command_line.h"
#include "cli/standard_streams.h"
#include "vqrcat/join.h"
#include "vqrcat/options.h"

int main(int argc, char** argv) {
  // Started with a standard stream closed, a program would print into the next file it
  // opens under that descriptor.
  if (!cli::openMissingStandardStreams()) return 1;
  // A file-size limit (ulimit -f) makes a write fail with EFBIG, which the run reports
  // after removing what it staged, instead of ending the process.
  (void)::signal(SIGXFSZ, SIG_IGN);
  vqrcat::Options options;
  std::string problem;
  switch (vqrcat::parse(argc, argv, options, problem)) {
    case cli::Parsed::fault:
      return cli::usageFault("vqrcat", problem, std::cerr);
    case cli::Parsed::help:
      return cli::printText(std::cout, vqrcat::usage(), std::cerr);
    case cli::Parsed::version:
      return cli::printText(std::cout, cli::versionText("vqrcat"), std::cerr);
    case cli::Parsed::run:
      break;
  }
  return vqrcat::joinRecordings(options, std::cerr);
}
