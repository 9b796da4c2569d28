#include "vqredit/options.h"

#include <vector>

namespace vqredit {

const char* const usage =
    "Usage: vqredit [OPTIONS] RECORDING\n"
    "Changes fields of the header of the VQR data file RECORDING (RECORDING.vqr or\n"
    "RECORDING) in place; the sample files are not touched. The new header replaces the\n"
    "old one whole, under the recording's lock, so that no other writer of the recording\n"
    "runs meanwhile.\n"
    "The recording:\n"
    "  --site TEXT         the site's name\n"
    "  --latitude TEXT     the latitude, kept as text (any text is taken)\n"
    "  --longitude TEXT    the longitude, kept as text\n"
    "  --height TEXT       the height, kept as text\n"
    "  --comment TEXT      before any --channel: the recording's comment, kept exactly\n"
    "A channel:\n"
    "  --channel N|NAME    the channel that the options after it change: a channel\n"
    "                      number (digits only) or a name; may be given again\n"
    "  --name TEXT         its name\n"
    "  --unit TEXT         its unit\n"
    "  --comment TEXT      after --channel: its comment, kept exactly\n"
    "  --scale NUMBER      its calibration: scale, sensitivity and base\n"
    "  --sensitivity NUMBER\n"
    "  --base NUMBER\n"
    "  --rotation NUMBER   its rotation\n"
    "  --delay INTERVAL    its delay, as the format writes intervals (1.5s, 1m 30s)\n"
    "Other options:\n"
    "  --fix-name          repair a header copied or renamed by hand: accept one whose\n"
    "                      [info] file key names another data file and write the\n"
    "                      header's own name there; a channel's missing sample file\n"
    "                      becomes RECORDING.N (N its number) where that exists, and\n"
    "                      each key so rewritten is listed on standard output\n"
    "  --dry-run           print the new header on standard output instead of writing it\n"
    "  --help (-h)         print this help and exit\n"
    "  --version           print the version and exit\n"
    "A value that the header would not read back exactly as given is refused before\n"
    "anything is written: a number with more than 6 significant digits or not finite,\n"
    "a text with white space at its ends or two in a row (except in a comment).\n"
    "A value may also be joined to its option with '=': --site=Mast is --site Mast.\n"
    "Exit status: 0 done, 1 an error, 2 wrong usage.\n";

namespace {

const std::vector<cli::Option> table = {
    {"--site", cli::Takes::text},       {"--latitude", cli::Takes::text},
    {"--longitude", cli::Takes::text},  {"--height", cli::Takes::text},
    {"--comment", cli::Takes::text},    {"--channel", cli::Takes::text},
    {"--name", cli::Takes::text},       {"--unit", cli::Takes::text},
    {"--scale", cli::Takes::number},    {"--sensitivity", cli::Takes::number},
    {"--base", cli::Takes::number},     {"--rotation", cli::Takes::number},
    {"--delay", cli::Takes::text},      {"--fix-name", cli::Takes::nothing},
    {"--dry-run", cli::Takes::nothing},
};

}  // namespace

cli::Parsed parse(int argc, const char* const* argv, Options& options, std::string& problem) {
  bool haveRecording = false;
  Request& request = options.request;
  const auto onOption = [&](const std::string& name, const std::string& value, std::string& fault) {
    if (name == "--fix-name") {
      options.fixName = true;
    } else if (name == "--dry-run") {
      options.dryRun = true;
    } else if (name == "--channel") {
      if (value.empty()) {
        fault = "Missing channel for --channel";
        return false;
      }
      request.channels.push_back({value, {}});
    } else if (!checkValue(name, value, fault)) {
      return false;
    } else if (isChannelOption(name) && !request.channels.empty()) {
      request.channels.back().edits.push_back({name, value});
    } else if (isInfoOption(name)) {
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
    options.recording = operand;
    haveRecording = true;
    return true;
  };
  const cli::Parsed parsed = cli::parse(argc, argv, table, onOption, onOperand, problem);
  if (parsed != cli::Parsed::run) return parsed;
  if (!haveRecording) {
    problem = "Missing RECORDING";
    return cli::Parsed::fault;
  }
  for (const ChannelEdits& channel : request.channels) {
    if (channel.edits.empty()) {
      problem = "Nothing to change after --channel " + channel.channel;
      return cli::Parsed::fault;
    }
  }
  if (request.empty() && !options.fixName) {
    problem = "Nothing to change";
    return cli::Parsed::fault;
  }
  return cli::Parsed::run;
}

}  // namespace vqredit
