// The header fields that vqredit sets, and the check that the new header keeps them.
#ifndef VQR_VQREDIT_EDITS_H
#define VQR_VQREDIT_EDITS_H

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "datafile/vqr.h"

namespace vqredit {

// One field to set: its option ("--site", "--scale", ...) and the value as given.
struct Edit {
  std::string option;
  std::string value;
};

// The fields of one channel, chosen by "--channel N|NAME" as given.
struct ChannelEdits {
  std::string channel;
  std::vector<Edit> edits;
};

struct Request {
  std::vector<Edit> info;  // the recording's fields, in the order given
  std::vector<ChannelEdits> channels;
  bool empty() const { return info.empty() && channels.empty(); }
};

// Whether option sets a field of the recording (--site, ..., --comment before any
// --channel) or of a channel (--name, ..., --delay, and --comment after --channel).
bool isInfoOption(const std::string& option);
bool isChannelOption(const std::string& option);

// Checks the syntax of a value (a number for --scale and its kin, an interval for
// --delay; any text for the others). False, with the usage fault in problem, otherwise.
bool checkValue(const std::string& option, const std::string& value, std::string& problem);

// The fields that apply set: (-1, "site") for the recording's, (list index, "scale") for
// a channel's.
using Fields = std::set<std::pair<int, std::string>>;

// Sets the requested fields of file, in the order given (a field given twice keeps the
// last value). False, with the message in problem, for a --channel that no channel of
// file carries.
bool apply(vqr& file, const Request& request, Fields& edited, std::string& problem);

// The header that file would write, read back by the library's own reader, must hold
// exactly what file holds: each value set as given (a number that the writer's six
// significant digits cannot keep, a non-finite number, or a text whose white space the
// reader would change is refused) and every other field as it was. "" when it does, else
// the message that refuses the edit.
std::string readBackFault(const vqr& file, const Request& request, const Fields& edited);

}  // namespace vqredit

#endif  // VQR_VQREDIT_EDITS_H
