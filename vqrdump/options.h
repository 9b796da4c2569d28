// The command line of vqrdump.
#ifndef VQR_VQRDUMP_OPTIONS_H
#define VQR_VQRDUMP_OPTIONS_H

#include <string>
#include <vector>

#include "datetime/datetime.h"
#include "vqrdump/time_forms.h"

namespace vqrdump {

enum class Mode { describe, csv, stats, plot };

// One end of the row range as given: nothing, a grid index or an instant.
struct RowBound {
  enum Kind { none, index, instant } kind = none;
  int gridIndex = 0;
  DT::date when;
  std::string text;  // as given, for messages
};

struct Options {
  std::string file;      // the data file, with or without ".vqr"
  bool help = false;     // --help: print the usage and stop
  bool version = false;  // --version: print the version and stop
  Mode mode = Mode::describe;
  bool json = false;   // the description or the statistics as one JSON object
  bool units = false;  // CSV column names with the channel's unit
  std::string plotFile;
  int width = 1000;  // columns of a plot's envelope
  TimeForm time = TimeForm::native;
  std::vector<std::string> channels;  // --channels entries; empty: every channel
  RowBound from, to;
  int count = -1;  // rows at most; -1: up to the end of the range
};

// The usage text for --help on standard output.
extern const char* const usage;
// The line that follows a usage fault on standard error.
extern const char* const tryHelp;
// What --version prints.
std::string versionText();

// Fills options from argv; on a fault returns false and says why in problem.
bool parse(int argc, const char* const* argv, Options& options, std::string& problem);

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_OPTIONS_H
