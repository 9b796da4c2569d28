// A program's table of options: the groups of its --help and the list its parser takes.
#include "cli/option_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cli::Takes;

const cli::OptionTable exampleTable = {
    {
        {"The file:",
         {{"--site", Takes::text, "TEXT", "its site"},
          {"--comment", Takes::text, "TEXT", "its comment"}}},
        {"A part:",
         {{"--part", Takes::number, "N", "the part that follows"},
          {"--comment", Takes::text, "TEXT", "the part's comment"}}},
        {"Other options:", {{"--dry-run", Takes::nothing, nullptr, "only print it"}}, true},
    },
    15};

// Each heading on its own line, its options below it at the table's column, --help and
// --version after the group that takes them.
TEST(OptionTable, HelpListsEachGroupUnderItsHeading) {
  EXPECT_EQ(cli::optionsHelp(exampleTable),
            "The file:\n"
            "  --site TEXT  its site\n"
            "  --comment TEXT\n"
            "               its comment\n"
            "A part:\n"
            "  --part N     the part that follows\n"
            "  --comment TEXT\n"
            "               the part's comment\n"
            "Other options:\n"
            "  --dry-run    only print it\n"
            "  --help (-h)  print this help and exit\n"
            "  --version    print the version and exit\n");
}

// The parser takes every option of every group, in the table's order; one that the help
// lists in two groups only once.
TEST(OptionTable, ParserTakesEachOptionOnce) {
  std::vector<std::string> names;
  for (const cli::Option& option : cli::parserOptions(exampleTable)) names.push_back(option.name);
  EXPECT_EQ(names, (std::vector<std::string>{"--site", "--comment", "--part", "--dry-run"}));
  EXPECT_TRUE(cli::parserOptions({}).empty());
}

}  // namespace
