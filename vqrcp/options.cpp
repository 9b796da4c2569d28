/*
 * Turns the command line of vqrcp into an Options. One table feeds both the parser, through
 * optionTable, and the help text, through usage, so the two cannot list different options. parse
 * has cli::parse walk argv with two callbacks, one that fills options and one that gathers the
 * operands; only when that ends in run does it split the operands into inputs and output and check
 * which options go together.
 */
#include "vqrcp/options.h"

#include "cli/option_table.h"

namespace vqrcp {

namespace {

using cli::Takes;

// What the parser accepts and, in this order, what --help lists (and so what the bash
// completion offers).
const cli::OptionTable table = {{
    {"Options:",
     {
         {"--channels", Takes::text, "LIST",
          "comma-separated channel numbers (digits only) or names: only\n"
          "those channels, numbered 1.. in the order given (default: every\n"
          "channel; channels that share a number are numbered 1.. in order)"},
         {"--from", Takes::text, "WHEN",
          "the output starts at this grid index (digits only) or instant\n"
          "(native or iso form, or @SECONDS since 1970); an instant between\n"
          "grid points starts at the next one"},
         {"--to", Takes::text, "WHEN",
          "the output ends at this grid index or instant, inclusive; an\n"
          "instant between grid points ends at the one before"},
         {"--count", Takes::number, "N", "at most N samples long (not with --to)"},
         {"--move", Takes::nothing, nullptr,
          "rename instead of copy: the sample files are linked under the\n"
          "new names (copied where the system refuses a link) and the new\n"
          "header committed before the old names are removed (not with the\n"
          "options above)"},
     },
     true},
}};

}  // namespace

std::vector<cli::Option> optionTable() { return cli::parserOptions(table); }

std::string usage() {
  return "Usage: vqrcp [OPTIONS] INPUT OUTPUT\n"
         "       vqrcp [OPTIONS] INPUT... DIRECTORY\n"
         "Copies the VQR data file INPUT (INPUT.vqr or INPUT) under the base name OUTPUT\n"
         "(OUTPUT.vqr, OUTPUT.1, ...): the header is written for the new name, every other\n"
         "field and every channel's description kept, and the stored samples are copied\n"
         "byte for byte. The output is written whole under temporary names and put in place\n"
         "at the end, or not at all; it never replaces or removes a file of the input.\n"
         "Into an existing DIRECTORY (also OUTPUT ending with '/', or after several inputs)\n"
         "each INPUT goes under its own name, each put in place on its own: a failure is\n"
         "reported and the others are copied (exit status 1 at the end).\n" +
         cli::optionsHelp(table) +
         "A value may also be joined to its option with '=': --from=3 is --from 3.\n"
         "Exit status: 0 done, 1 an error, 2 wrong usage.\n";
}

cli::Parsed parse(int argc, const char* const* argv, Options& options, std::string& problem) {
  const auto onOption = [&](const std::string& name, const std::string& value, std::string& fault) {
    if (name == "--move") {
      options.move = true;
      return true;
    }
    if (name == "--channels") return cli::readChannelList(value, options.channels, fault);
    // Whatever is neither --move nor --channels lands here, so a new table entry needs its own
    // branch above unless readRowOption knows its name.
    return cli::readRowOption(name, value, options.rows, fault);
  };
  std::vector<std::string> given;
  // Operands are only gathered here, since which of them is the output is known only after the
  // last one.
  const auto onOperand = [&](const std::string& operand, std::string&) {
    given.push_back(operand);
    return true;
  };
  const cli::Parsed parsed = cli::parse(argc, argv, optionTable(), onOption, onOperand, problem);
  // Help and version leave before the operand checks, so they work without INPUT and OUTPUT.
  if (parsed != cli::Parsed::run) return parsed;
  // Must come before back and front below, which need a non-empty list.
  if (given.size() < 2) {
    problem = given.empty() ? "Missing INPUT and OUTPUT" : "Missing OUTPUT";
    return cli::Parsed::fault;
  }
  // The output is taken off first so that the inputs are what is left: of a b d, d is the output,
  // a and b the inputs, and a the input.
  options.output = given.back();
  given.pop_back();
  options.inputs = given;
  options.input = given.front();
  options.intoDirectory = given.size() > 1 || options.output.back() == '/';
  if (!cli::rowOptionsAgree(options.rows, problem)) return cli::Parsed::fault;
  // Checked here and not in onOption, so that --move is refused whether it stands before or after
  // the options it excludes.
  if (options.move && (!options.channels.empty() || options.rows.given())) {
    problem = "--move takes the whole recording: not with --channels, --from, --to or --count";
    return cli::Parsed::fault;
  }
  return cli::Parsed::run;
}

}  // namespace vqrcp
