/*
 * Turns the command line of vqredit into an Options value, and makes the help text from the same
 * option table that the parser reads. The parser walks argv and hands options and operands to two
 * callbacks, which fill the request as they go. Order matters: a channel's options attach to the
 * latest --channel, and the recording's edits keep the order given, so that a later one can win.
 * Checks that need the whole line, such as a missing RECORDING or a --channel with nothing after
 * it, run once the walk has ended. No recording is opened here.
 */
#include "vqredit/options.h"

#include <vector>

#include "cli/option_table.h"

namespace vqredit {

namespace {

using cli::Takes;

// What the parser accepts and, in this order, what --help lists (and so what the bash
// completion offers). --comment is listed twice: before any --channel it is the
// recording's, after one the channel's.
const cli::OptionTable table = {
    {
        {"The recording:",
         {
             {"--site", Takes::text, "TEXT", "the site's name"},
             {"--latitude", Takes::text, "TEXT", "the latitude, kept as text (any text is taken)"},
             {"--longitude", Takes::text, "TEXT", "the longitude, kept as text"},
             {"--height", Takes::text, "TEXT", "the height, kept as text"},
             {"--comment", Takes::text, "TEXT",
              "before any --channel: the recording's comment, kept exactly"},
             {"--like", Takes::text, "RECORDING",
              "the site, latitude, longitude, height and comment of the\n"
              "recording RECORDING; an option after it that sets one wins"},
         }},
        {"A channel:",
         {
             {"--channel", Takes::text, "N|NAME",
              "the channel that the options after it change: a channel\n"
              "number (digits only) or a name; may be given again"},
             {"--name", Takes::text, "TEXT", "its name"},
             {"--unit", Takes::text, "TEXT", "its unit"},
             {"--comment", Takes::text, "TEXT", "after --channel: its comment, kept exactly"},
             // The three parts of the calibration share the first one's line of help.
             {"--scale", Takes::number, "NUMBER", "its calibration: scale, sensitivity and base"},
             {"--sensitivity", Takes::number, "NUMBER"},
             {"--base", Takes::number, "NUMBER"},
             {"--rotation", Takes::number, "NUMBER", "its rotation"},
             {"--delay", Takes::text, "INTERVAL",
              "its delay, as the format writes intervals (1.5s, 1m 30s)"},
         }},
        {"Other options:",
         {
             {"--fix-name", Takes::nothing, nullptr,
              "repair a header copied or renamed by hand: accept one whose\n"
              "[info] file key names another data file and write the\n"
              "header's own name there; a channel's sample file becomes\n"
              "RECORDING.N (N its number) where that holds exactly its\n"
              "stored samples; each key so rewritten is listed on standard\n"
              "output (on standard error with --dry-run), and each channel\n"
              "that still names another recording's file on standard error"},
             {"--dry-run", Takes::nothing, nullptr,
              "print the new header on standard output instead of writing it"},
         },
         true},
    },
    22};

}  // namespace

// Derived from the table, so a new row is accepted and listed in the help at once. It still needs
// a branch in parse, or a place among the channel or recording options, to have an effect.
std::vector<cli::Option> optionTable() { return cli::parserOptions(table); }

std::string usage() {
  return "Usage: vqredit [OPTIONS] RECORDING\n"
         "Changes fields of the header of the VQR data file RECORDING (RECORDING.vqr or\n"
         "RECORDING) in place; the sample files are not touched. The new header replaces the\n"
         "old one whole, under the recording's lock, so that no other writer of the recording\n"
         "runs meanwhile.\n" +
         cli::optionsHelp(table) +
         "A value that the header would not read back exactly as given is refused before\n"
         "anything is written: a number with more than 6 significant digits or not finite,\n"
         "a text with white space at its ends or two in a row (except in a comment).\n"
         "A value may also be joined to its option with '=': --site=Mast is --site Mast.\n"
         "Exit status: 0 done, 1 an error, 2 wrong usage.\n";
}

// Fills options while it reads, so after a fault they may hold part of the line; use them only
// when the result is run.
cli::Parsed parse(int argc, const char* const* argv, Options& options, std::string& problem) {
  bool haveRecording = false;
  Request& request = options.request;
  const auto onOption = [&](const std::string& name, const std::string& value, std::string& fault) {
    if (name == "--fix-name") {
      options.fixName = true;
    } else if (name == "--dry-run") {
      options.dryRun = true;
    } else if (name == "--like") {
      // Kept in the list at its place, since its position decides which fields win: with --like A
      // --site B the site is B, with --site B --like A it is A's. It belongs to the recording even
      // after a --channel.
      request.info.push_back({name, value});  // read when the edit runs
    } else if (name == "--channel") {
      if (value.empty()) {
        fault = "Missing channel for --channel";
        return false;
      }
      // Starts a new group, even for a channel named before. Whether the recording has such a
      // channel is found out later, by apply.
      request.channels.push_back({value, {}});
    } else if (!checkValue(name, value, fault)) {
      // The value is checked before the place, so a malformed --scale ahead of any --channel is
      // reported for its value first.
      return false;
    } else if (isChannelOption(name) && !request.channels.empty()) {
      // Tested before the recording's options because --comment is both: --comment a --channel 2
      // --comment b gives a to the recording and b to channel 2.
      request.channels.back().edits.push_back({name, value});
    } else if (isInfoOption(name)) {
      // Also reached after a --channel by options that only the recording has, such as --site.
      request.info.push_back({name, value});
    } else {
      fault = name + " needs --channel before it";
      return false;
    }
    return true;
  };
  const auto onOperand = [&](const std::string& operand, std::string& fault) {
    if (haveRecording) {
      fault = "Too many arguments : " + operand;
      return false;
    }
    // A flag, not the text, records that an operand came, so an empty one counts too.
    options.recording = operand;
    haveRecording = true;
    return true;
  };
  const cli::Parsed parsed = cli::parse(argc, argv, optionTable(), onOption, onOperand, problem);
  // Help and version leave here, so they need no RECORDING.
  if (parsed != cli::Parsed::run) return parsed;
  if (!haveRecording) {
    problem = "Missing RECORDING";
    return cli::Parsed::fault;
  }
  // Each group needs an edit of its own: --channel 1 --channel 2 --name A is refused for channel
  // 1.
  for (const ChannelEdits& channel : request.channels) {
    if (channel.edits.empty()) {
      problem = "Nothing to change after --channel " + channel.channel;
      return cli::Parsed::fault;
    }
  }
  // --fix-name is work in itself; --dry-run alone is not.
  if (request.empty() && !options.fixName) {
    problem = "Nothing to change";
    return cli::Parsed::fault;
  }
  return cli::Parsed::run;
}

}  // namespace vqredit
