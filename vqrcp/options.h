// The command line of vqrcp.
#ifndef VQR_VQRCP_OPTIONS_H
#define VQR_VQRCP_OPTIONS_H

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/selection.h"

namespace vqrcp {

struct Options {
  std::string input;   // INPUT or INPUT.vqr
  std::string output;  // the output's base name
  // The output's name in messages where output reaches it by another path (that of the
  // descriptor of its directory); empty: output itself.
  std::string shownOutput;
  std::vector<std::string> inputs;  // every INPUT given, in order (input: the first)
  // The last operand ends with '/' or there are more than two: a directory to copy into.
  bool intoDirectory = false;
  std::vector<std::string> channels;  // --channels entries; empty: every channel
  cli::RowRange rows;
  bool move = false;
};

// The usage text for --help on standard output, its option lines made from the table.
std::string usage();

// Every option that the parser accepts besides --help, -h and --version.
std::vector<cli::Option> optionTable();

// Reads argv into options: cli::Parsed::run, help, version, or fault with the message
// in problem.
cli::Parsed parse(int argc, const char* const* argv, Options& options, std::string& problem);

}  // namespace vqrcp

#endif  // VQR_VQRCP_OPTIONS_H
