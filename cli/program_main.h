// The main of a program of one run on the shared command line (cli/command_line.h):
//
//   int main(int argc, char** argv) {
//     return cli::programMain<vqrcp::Options>("vqrcp", argc, argv, vqrcp::parse, vqrcp::usage,
//                                             vqrcp::copyRecording);
//   }
//
// It opens the standard streams the program was started without, ignores SIGXFSZ, parses
// the command line (a usage fault: exit status 2; --help and --version: printed, 0) and
// runs the program with its options and standard error.
#ifndef VQR_CLI_PROGRAM_MAIN_H
#define VQR_CLI_PROGRAM_MAIN_H

#include <signal.h>

#include <iostream>
#include <string>

#include "cli/command_line.h"
#include "cli/standard_streams.h"

namespace cli {

template <class Options>
int programMain(const char* program, int argc, char** argv,
                Parsed (*parse)(int, const char* const*, Options&, std::string&),
                std::string (*usage)(), int (*run)(const Options&, std::ostream&)) {
  // Started with a standard stream closed, a program would print into the next file it
  // opens under that descriptor.
  if (!openMissingStandardStreams()) return 1;
  // A file-size limit (ulimit -f) makes a write fail with EFBIG, which the run reports
  // after removing what it staged, instead of ending the process.
  (void)::signal(SIGXFSZ, SIG_IGN);
  Options options;
  std::string problem;
  switch (parse(argc, argv, options, problem)) {
    case Parsed::fault:
      return usageFault(program, problem, std::cerr);
    case Parsed::help:
      return printText(std::cout, usage(), std::cerr);
    case Parsed::version:
      return printText(std::cout, versionText(program), std::cerr);
    case Parsed::run:
      break;
  }
  return run(options, std::cerr);
}

}  // namespace cli

#endif  // VQR_CLI_PROGRAM_MAIN_H
