// The command line of vqrdump.
#ifndef VQR_VQRDUMP_OPTIONS_H
#define VQR_VQRDUMP_OPTIONS_H

#include <string>

namespace vqrdump {

struct Options {
  std::string file;   // the data file, with or without ".vqr"
  bool help = false;  // --help: print the usage and stop
  bool csv = false;   // print the samples instead of the description
  int from = 0;       // first grid index of the CSV
  int count = -1;     // rows of the CSV at most; -1: up to the end of the grid
};

// The usage text, for --help on standard output and after a fault on standard error.
extern const char* const usage;

// Fills options from argv; on a fault returns false and says why in problem (empty when
// there were no arguments at all).
bool parse(int argc, const char* const* argv, Options& options, std::string& problem);

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_OPTIONS_H
