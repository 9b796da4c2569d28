// A program's options declared once: the groups its --help shows, each under its
// heading, from which come the list its parser takes and the option lines of its help
// (which its bash completion reads).
#ifndef VQR_CLI_OPTION_TABLE_H
#define VQR_CLI_OPTION_TABLE_H

#include <cstddef>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace cli {

// The options that --help lists under one heading ("Options:", "A channel:"), in order.
struct OptionGroup {
  const char* heading;
  std::vector<Option> options;
  // Whether --help (-h) and --version close this group.
  bool standard = false;
};

// Every option of a program, in the groups and the order of its --help.
struct OptionTable {
  std::vector<OptionGroup> groups;
  // The column of the help texts (see optionHelp).
  std::size_t column = 19;
};

// The options that the parser takes besides --help, -h and --version, in the table's
// order. An option that the help lists twice, for what it means in two places (a
// --comment before and after --channel), is there once.
std::vector<Option> parserOptions(const OptionTable& table);

// The option part of --help: each group's heading on a line of its own, then its
// options' lines (optionHelp) at the table's column.
std::string optionsHelp(const OptionTable& table);

}  // namespace cli

#endif  // VQR_CLI_OPTION_TABLE_H
