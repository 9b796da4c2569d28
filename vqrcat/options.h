// The command line of vqrcat.
#ifndef VQR_VQRCAT_OPTIONS_H
#define VQR_VQRCAT_OPTIONS_H

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "vqrcat/join_plan.h"

namespace vqrcat {

struct Options {
  std::vector<std::string> inputs;  // INPUT or INPUT.vqr, as given
  std::string output;               // the output's base name
  JoinRules rules;
};

// The usage text for --help on standard output, its option lines made from the table.
std::string usage();

// Every option that the parser accepts besides --help, -h and --version.
std::vector<cli::Option> optionTable();

// Reads argv into options: cli::Parsed::run, help, version, or fault with the message
// in problem.
cli::Parsed parse(int argc, const char* const* argv, Options& options, std::string& problem);

}  // namespace vqrcat

#endif  // VQR_VQRCAT_OPTIONS_H
