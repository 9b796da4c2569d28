/*
 * Reads one table two ways: flattened without repeated names for the parser, and group by group
 * with repeats for the help.
 */
#include "cli/option_table.h"

#include <cstring>

namespace cli {

std::vector<Option> parserOptions(const OptionTable& table) {
  std::vector<Option> options;
  for (const OptionGroup& group : table.groups) {
    for (const Option& option : group.options) {
      bool known = false;
      // Names are compared as text, not as pointers. The first entry of a name stays, so its takes
      // decides how the parser reads it.
      for (const Option& taken : options)
        known = known || std::strcmp(taken.name, option.name) == 0;
      if (!known) options.push_back(option);
    }
  }
  return options;
}

std::string optionsHelp(const OptionTable& table) {
  std::string text;
  for (const OptionGroup& group : table.groups) {
    text += std::string(group.heading) + '\n' + optionHelp(group.options, table.column);
    if (group.standard) text += standardOptionHelp(table.column);
  }
  return text;
}

}  // namespace cli
