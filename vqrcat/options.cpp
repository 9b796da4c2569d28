/*
 * Turns the command line of vqrcat into Options and builds its help text. One table feeds both the
 * parser and the option lines of the help, so the two list the same options. While cli::parse
 * scans argv, callbacks set the join rules and gather the operands; these are split into inputs
 * and output only after the scan ends in run.
 */
#include "vqrcat/options.h"

#include "cli/option_table.h"

namespace vqrcat {

namespace {

using cli::Takes;

// What the parser accepts and, in this order, what --help lists (and so what the bash
// completion offers, with the one value each option takes).
const cli::OptionTable table = {{
    {"Options:",
     {
         {"--overlap", Takes::text, "later",
          "inputs may overlap: the one that starts later (of equal starts,\n"
          "the one given later) wins where it stores a sample, even an\n"
          "undefined one; where it stores nothing the earlier samples stay\n"
          "(default: overlapping inputs are refused)"},
         {"--code", Takes::text, "f4",
          "store every channel as 4-byte floats, through each input's\n"
          "calibration, so that inputs whose codes or calibrations differ\n"
          "join (default: they are refused)"},
     },
     true},
}};

}  // namespace

std::vector<cli::Option> optionTable() { return cli::parserOptions(table); }

std::string usage() {
  // Only the option lines come from the table; the prose on what inputs must share has to be kept
  // in step with planJoin by hand.
  return "Usage: vqrcat [OPTIONS] INPUT... OUTPUT\n"
         "Joins VQR data files (INPUT.vqr or INPUT) that lie on one time grid into one under\n"
         "the base name OUTPUT (OUTPUT.vqr, OUTPUT.1, ...). The inputs must have the same\n"
         "sampling, the same channels (by number, with equal names, units, codes and\n"
         "calibrations) and starts a whole number of samplings apart; they are taken in time\n"
         "order whatever the order given. Gaps between them read as undefined. Stored\n"
         "samples are copied byte for byte; the output keeps the earliest input's site,\n"
         "coordinates, height and comment. It is written whole under temporary names and put\n"
         "in place at the end, or not at all, and never replaces a file of an input.\n" +
         cli::optionsHelp(table) +
         "A value may also be joined to its option with '=': --code=f4 is --code f4.\n"
         "Exit status: 0 done, 1 an error, 2 wrong usage.\n";
}

// Rules are only switched on, so a flag already set in options stays set. On any result but run,
// inputs and output are left as they were, though rules may have changed.
cli::Parsed parse(int argc, const char* const* argv, Options& options, std::string& problem) {
  std::vector<std::string> operands;
  const auto onOption = [&](const std::string& name, const std::string& value, std::string& fault) {
    // An option added to the table needs a branch here too, or it ends as a bad value.
    if (name == "--overlap" && value == "later") {
      options.rules.overlapLater = true;
    } else if (name == "--code" && value == "f4") {
      options.rules.toFloat = true;
    } else {
      fault = "Bad value for " + name + " : " + value;
      return false;
    }
    return true;
  };
  const auto onOperand = [&](const std::string& operand, std::string&) {
    operands.push_back(operand);
    return true;
  };
  const cli::Parsed parsed = cli::parse(argc, argv, optionTable(), onOption, onOperand, problem);
  // Help and version leave before the operands are counted, so they need none.
  if (parsed != cli::Parsed::run) return parsed;
  if (operands.size() < 2) {
    problem = operands.empty() ? "Missing INPUT and OUTPUT" : "Missing OUTPUT";
    return cli::Parsed::fault;
  }
  // The last operand is the output: a b c gives inputs a, b and output c. The inputs keep their
  // order, which decides between equal starts under --overlap later.
  options.output = operands.back();
  operands.pop_back();
  options.inputs = operands;
  return cli::Parsed::run;
}

}  // namespace vqrcat
