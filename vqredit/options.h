// The command line of vqredit.
#ifndef VQR_VQREDIT_OPTIONS_H
#define VQR_VQREDIT_OPTIONS_H

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "vqredit/edits.h"

namespace vqredit {

struct Options {
  std::string recording;  // RECORDING or RECORDING.vqr
  Request request;
  bool fixName = false;
  bool dryRun = false;
};

// The usage text for --help on standard output, its option lines made from the table.
std::string usage();

// Every option that the parser accepts besides --help, -h and --version.
std::vector<cli::Option> optionTable();

// Reads argv into options: cli::Parsed::run, help, version, or fault with the message
// in problem.
cli::Parsed parse(int argc, const char* const* argv, Options& options, std::string& problem);

}  // namespace vqredit

#endif  // VQR_VQREDIT_OPTIONS_H
