// The command line shared by the programs: options in the GNU style, checked against a
// program's table, and the lines every program prints for --help, --version and a usage
// fault.
#ifndef VQR_CLI_COMMAND_LINE_H
#define VQR_CLI_COMMAND_LINE_H

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

// What an option takes after it. A number and a text differ only in the message for a
// missing one ("Missing number after --count", "Missing value after --from").
enum class Takes { nothing, text, number };

// One option of a program: "--name", or a short "-x", with what --help says of it. A
// program declares its options once, in a cli::OptionTable (option_table.h), which is
// what its parser accepts and what its usage text lists, and the bash completion reads
// that text: the three never disagree.
struct Option {
  const char* name;
  Takes takes;
  // The word --help shows after the name for the value: "N", "WHEN", "FILE.svg" (the
  // completion then offers the .svg files), "native|iso|epoch" (it offers those words).
  const char* value = nullptr;
  // What --help says of the option, its lines separated by '\n'.
  const char* help = "";
};

// The --help lines of options, in the order given: two blanks, the name and its value
// word, then the help's first line from the column `column` (counted from 0; on a line of
// its own when the name reaches it), its other lines below it. An option without help
// is its name line alone.
std::string optionHelp(const std::vector<Option>& options, std::size_t column = 19);

// The --help lines of --help (with -h) and --version.
std::string standardOptionHelp(std::size_t column = 19);

// How a parse ended: run the program, print its help or its version, or a usage fault.
enum class Parsed { run, help, version, fault };

// Called for each option in the order given, with the option's name and value ("" for
// an option that takes nothing); false refuses it, with the message in problem.
using OptionHandler =
    std::function<bool(const std::string& name, const std::string& value, std::string& problem)>;
// Called for each operand (a word that is no option) in the order given.
using OperandHandler = std::function<bool(const std::string& operand, std::string& problem)>;

// Reads argv[1] .. argv[argc - 1] against options, to which --help, -h and --version
// always belong. An option that takes a value has it as the next word or after '='
// ("--from 3", "--from=3"); "--" ends the options; "-" and every word not beginning with
// '-' is an operand. --help, -h or --version ends the parse at once; the first fault
// ends it with the message in problem: "Unknown option : NAME", "No value allowed for
// NAME", "Missing value after NAME", "Missing number after NAME", or a handler's.
Parsed parse(int argc, const char* const* argv, const std::vector<Option>& options,
             const OptionHandler& onOption, const OperandHandler& onOperand, std::string& problem);

// The line that follows a usage fault: "Try 'PROGRAM --help' for more information."
std::string tryHelp(const std::string& program);

// Reports a usage fault on err, "PROGRAM: PROBLEM" and the line of tryHelp, and gives
// the exit status of wrong usage, 2.
int usageFault(const std::string& program, const std::string& problem, std::ostream& err);

// What --version prints: "PROGRAM VERSION" and a newline.
std::string versionText(const std::string& program);

// Writes text (the help or the version) to out and flushes it: exit status 0, or 1 with
// "Error writing standard output" on err when out fails (a full disk, a closed pipe).
int printText(std::ostream& out, const std::string& text, std::ostream& err);

// A whole decimal number from 0 to INT_MAX, digits only; false for anything else.
bool wholeNumber(const std::string& text, int& value);

}  // namespace cli

#endif  // VQR_CLI_COMMAND_LINE_H
