// The command line of vqrdump.
#ifndef VQR_VQRDUMP_OPTIONS_H
#define VQR_VQRDUMP_OPTIONS_H

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/selection.h"
#include "cli/time_forms.h"

namespace vqrdump {

enum class Mode { describe, csv, stats, plot, gaps };

struct Options {
  std::vector<std::string> files;  // the data files, with or without ".vqr", in order
  Mode mode = Mode::describe;
  bool json = false;         // the description or the statistics as one JSON object
  bool units = false;        // CSV column names with the channel's unit
  bool exact = false;        // values as the shortest text of their double, not of their sample
  bool definedOnly = false;  // CSV rows only where a chosen channel has a defined sample
  std::string plotFile;
  int width = 1000;                   // columns of a plot's envelope
  int minGap = 1;                     // the shortest gap --gaps lists, in samples
  cli::InstantForm time;              // iso unless --time says otherwise; digits set per recording
  std::vector<std::string> channels;  // --channels entries; empty: every channel
  cli::RowRange range;                // --from, --to, --count
};

// The usage text for --help on standard output, its option lines made from the table.
std::string usage();

// Every option that the parser accepts besides --help, -h and --version.
std::vector<cli::Option> optionTable();

// Fills options from argv: run, help, version, or a usage fault with the message in
// problem.
cli::Parsed parse(int argc, const char* const* argv, Options& options, std::string& problem);

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_OPTIONS_H
