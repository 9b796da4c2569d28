/*
 * Goes through argv once and hands each option and operand to the caller's handler as it is met,
 * so handlers may already have run when a later word proves faulty. The Option entries that parse
 * checks names against also supply the lines optionHelp lays out. A fault leaves its message in
 * problem, which usageFault can print with exit status 2.
 */
#include "cli/command_line.h"

#include <charconv>
#include <ostream>

namespace cli {

namespace {

// The options every program has.
const Option standardOptions[] = {
    {"--help", Takes::nothing}, {"-h", Takes::nothing}, {"--version", Takes::nothing}};

// The standard options are searched first, so an entry of the same name in a program's table
// cannot change what they take. The pointer may lead into options and lasts no longer than that
// vector.
const Option* find(const std::vector<Option>& options, const std::string& name) {
  for (const Option& option : standardOptions)
    if (name == option.name) return &option;
  for (const Option& option : options)
    if (name == option.name) return &option;
  return nullptr;
}

}  // namespace

Parsed parse(int argc, const char* const* argv, const std::vector<Option>& options,
             const OptionHandler& onOption, const OperandHandler& onOperand, std::string& problem) {
  problem.clear();
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An empty word is an operand too. After "--" even "--from" is one.
    if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
      if (!onOperand(arg, problem)) return Parsed::fault;
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    // "--name=value" or "--name value"; a short option has no '=' form.
    const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    // "--from=3" has equals at 6 and gives "--from"; without '=' equals is npos and substr takes
    // the whole word, so "-x=3" is looked up as it stands.
    const std::string name = arg.substr(0, equals);
    const Option* option = find(options, name);
    if (option == nullptr) {
      problem = "Unknown option : " + name;
      return Parsed::fault;
    }
    std::string value;
    if (option->takes == Takes::nothing) {
      if (equals != std::string::npos) {
        problem = "No value allowed for " + name;
        return Parsed::fault;
      }
    } else if (equals != std::string::npos) {
      // Only the first '=' divides, so "--name=a=b" gives "a=b", and "--name=" gives an empty
      // value rather than a missing one.
      value = arg.substr(equals + 1);
    } else if (i + 1 < argc) {
      // The next word is taken whatever it looks like: in "--from --help" the value is "--help".
      value = argv[++i];
    } else {
      problem =
          (option->takes == Takes::number ? "Missing number after " : "Missing value after ") +
          name;
      return Parsed::fault;
    }
    // Tested after the value check, so "--help=x" is a fault. The handler never sees these names.
    if (name == "--help" || name == "-h") return Parsed::help;
    if (name == "--version") return Parsed::version;
    if (!onOption(name, value, problem)) return Parsed::fault;
  }
  return Parsed::run;
}

std::string optionHelp(const std::vector<Option>& options, std::size_t column) {
  std::string text;
  for (const Option& option : options) {
    std::string line = std::string("  ") + option.name;
    if (option.value != nullptr) line += std::string(" ") + option.value;
    // At least two blanks part name and help: at column 19 a line of 17 characters still fits, one
    // of 18 stands alone.
    if (line.size() + 2 > column) {
      text += line + '\n';
      // Empty now, the line is padded to a full indent below, and tells the case without help that
      // the name is already written.
      line.clear();
    }
    // An option whose help is that of the one above it stands on its name line alone.
    if (*option.help == '\0') {
      if (!line.empty()) text += line + '\n';
      continue;
    }
    line.resize(column, ' ');
    for (const char* help = option.help;;) {
      const char* end = help;
      while (*end != '\0' && *end != '\n') ++end;
      text += line.append(help, end) + '\n';
      if (*end == '\0') break;
      help = end + 1;
      line.assign(column, ' ');
    }
  }
  return text;
}

std::string standardOptionHelp(std::size_t column) {
  return optionHelp({{"--help (-h)", Takes::nothing, nullptr, "print this help and exit"},
                     {"--version", Takes::nothing, nullptr, "print the version and exit"}},
                    column);
}

std::string tryHelp(const std::string& program) {
  return "Try '" + program + " --help' for more information.";
}

int usageFault(const std::string& program, const std::string& problem, std::ostream& err) {
  err << program << ": " << problem << '\n' << tryHelp(program) << '\n';
  return 2;
}

std::string versionText(const std::string& program) { return program + " " + VQR_VERSION + "\n"; }

int printText(std::ostream& out, const std::string& text, std::ostream& err) {
  // The flush makes a failed write show in the stream's state before it is tested.
  out << text << std::flush;
  if (out) return 0;
  err << "Error writing standard output\n";
  return 1;
}

bool wholeNumber(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  // The ptr test refuses "12x", though value then already holds 12; a number too large for int
  // leaves value as it was.
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty() && value >= 0;
}

}  // namespace cli
