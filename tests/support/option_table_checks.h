// A program's --help against the table its parser reads: every option of the table starts
// an option line of the help with its value word, once, and every option line of the
// help is an option the parser takes (the table, --help and --version). The bash
// completions read those lines, so they offer exactly what the parser takes.
#ifndef VQR_TESTS_SUPPORT_OPTION_TABLE_CHECKS_H
#define VQR_TESTS_SUPPORT_OPTION_TABLE_CHECKS_H

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace option_table_checks {

inline void expectHelpListsExactly(const std::string& help, const std::vector<cli::Option>& table) {
  std::set<std::string> listed;
  for (std::size_t at = 0; (at = help.find("\n  -", at)) != std::string::npos;) {
    at += 3;
    listed.insert(help.substr(at, help.find_first_of(" \n", at) - at));
  }
  std::set<std::string> taken{"--help", "--version"};
  for (const cli::Option& option : table) {
    EXPECT_TRUE(taken.insert(option.name).second) << option.name << " is in the table twice";
    const std::string line =
        std::string("\n  ") + option.name + (option.value ? std::string(" ") + option.value : "");
    const std::size_t at = help.find(line);
    ASSERT_NE(at, std::string::npos) << line;
    EXPECT_TRUE(help[at + line.size()] == ' ' || help[at + line.size()] == '\n') << line;
    EXPECT_EQ(option.value != nullptr, option.takes != cli::Takes::nothing) << option.name;
  }
  EXPECT_EQ(listed, taken);
}

}  // namespace option_table_checks

#endif  // VQR_TESTS_SUPPORT_OPTION_TABLE_CHECKS_H
