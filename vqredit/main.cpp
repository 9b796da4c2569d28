// vqredit: changes fields of a recording's header in place, its samples untouched.
// Exit status: 0 done, 1 an error, 2 wrong usage.
#include <signal.h>

#include <cerrno>
#include <iostream>

#include "cli/command_line.h"
#include "cli/standard_streams.h"
#include "vqredit/options.h"
#include "vqredit/run_edit.h"

namespace {

using namespace vqredit;

const char* const program = "vqredit";

}  // namespace

int main(int argc, char** argv) {
  // Started with a standard stream closed, a program would print into the next file it
  // opens under that descriptor.
  if (!cli::openMissingStandardStreams()) return 1;
  // Past the file-size limit (ulimit -f) the header's write fails (EFBIG) and is
  // reported, instead of the signal ending the run with its temporary and lock left.
  (void)::signal(SIGXFSZ, SIG_IGN);
  Options options;
  std::string problem;
  switch (parse(argc, argv, options, problem)) {
    case cli::Parsed::fault:
      return cli::usageFault(program, problem, std::cerr);
    case cli::Parsed::help:
      return cli::printText(std::cout, usage(), std::cerr);
    case cli::Parsed::version:
      return cli::printText(std::cout, cli::versionText(program), std::cerr);
    case cli::Parsed::run:
      break;
  }
  const int status = runEdit(options, std::cout, std::cerr);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << program << ": Error writing standard output\n";
    return 1;
  }
  return status;
}
