/*
 * Applies a request's edits to an open header and proves them by writing the header to memory and
 * reading it back. The calls belong in order: checkValue for each value, since setChannel passes
 * over a number or interval that does not parse; apply, which notes each changed field in edited;
 * then readBackFault, which uses those notes to tell a given value from an untouched field. Fields
 * are keyed by list index, -1 for the recording itself, and by the option's name without its
 * dashes, so those names must match the ones the comparisons return.
 */
#include "vqredit/edits.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "cli/selection.h"

namespace vqredit {

namespace {

// "--comment" stands here and among the channel texts; whether it means the recording or a channel
// depends on which list of the request holds the edit.
const char* const infoOptions[] = {"--site", "--latitude", "--longitude", "--height", "--comment"};
const char* const numberOptions[] = {"--scale", "--sensitivity", "--base", "--rotation"};
const char* const channelTexts[] = {"--name", "--unit", "--comment"};

bool isOneOf(const std::string& option, const char* const* first, const char* const* last) {
  for (const char* const* it = first; it != last; ++it)
    if (option == *it) return true;
  return false;
}

template <std::size_t n>
bool isOneOf(const std::string& option, const char* const (&list)[n]) {
  return isOneOf(option, list, list + n);
}

// A decimal number as the header's reader takes it (digits, a point, an exponent; also
// "inf" and "nan", which the check after the edit refuses); the whole text.
bool number(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  // from_chars stops at the first character it cannot use, so ptr == end is what refuses "1.5x".
  // "+2" fails for its sign and "1e999" as out of range.
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

// The field name of an option: "--scale" -> "scale".
std::string fieldOf(const std::string& option) { return option.substr(2); }

void setInfo(vqr& file, const Edit& edit) {
  if (edit.option == "--site") file.Site(edit.value);
  if (edit.option == "--latitude") file.Latitude(edit.value);
  if (edit.option == "--longitude") file.Longitude(edit.value);
  if (edit.option == "--height") file.Height(edit.value);
  if (edit.option == "--comment") file.Comment(edit.value);
}

void setChannel(chan& target, const Edit& edit) {
  double value = 0;
  // Tried for every option, but only the four numeric ones use the result, so a name that is no
  // number is still set.
  const bool isNumber = number(edit.value, value);
  if (edit.option == "--name") target.Name(edit.value);
  if (edit.option == "--unit") target.Unit(edit.value);
  if (edit.option == "--comment") target.Comment(edit.value);
  if (edit.option == "--scale" && isNumber) target.Scale(value);
  if (edit.option == "--sensitivity" && isNumber) target.Sensitivity(value);
  if (edit.option == "--base" && isNumber) target.Base(value);
  if (edit.option == "--rotation" && isNumber) target.Rotation(value);
  if (edit.option == "--delay") {
    DT::time delay;
    if (delay.set(edit.value)) target.Delay(delay);
  }
}

// The first field of the recording's own description in which a and b differ; "".
std::string infoDifference(const ivqr& a, const ivqr& b) {
  if (a.Version() != b.Version()) return "version";
  if (!(a.Date() == b.Date())) return "date";
  // Compared as integer counts, so the test is exact.
  if (static_cast<long long>(a.Sampling()) != static_cast<long long>(b.Sampling()))
    return "sampling";
  if (a.Length() != b.Length()) return "length";
  if (a.Site() != b.Site()) return "site";
  if (a.Latitude() != b.Latitude()) return "latitude";
  if (a.Longitude() != b.Longitude()) return "longitude";
  if (a.Height() != b.Height()) return "height";
  if (a.Comment() != b.Comment()) return "comment";
  if (a.Channels() != b.Channels()) return "channels";
  return "";
}

// The value given for field of the channel at index (-1: the recording), or null when
// the request did not set it; the last one given counts.
const Edit* givenFor(const vqr& file, const Request& request, int index, const std::string& field) {
  const Edit* found = nullptr;
  const auto scan = [&](const std::vector<Edit>& edits) {
    for (const Edit& edit : edits)
      if (fieldOf(edit.option) == field) found = &edit;
  };
  if (index < 0) {
    scan(request.info);
    return found;
  }
  for (const ChannelEdits& channel : request.channels) {
    std::vector<int> chosen;
    std::string problem;
    // Resolves the channel as apply does and compares list indices. Several entries may choose the
    // same channel; all are scanned in request order, so a later one wins.
    if (cli::chooseChannels(file, {channel.channel}, chosen, problem) && chosen[0] == index)
      scan(channel.edits);
  }
  return found;
}

}  // namespace

bool isInfoOption(const std::string& option) { return isOneOf(option, infoOptions); }

bool isChannelOption(const std::string& option) {
  return isOneOf(option, channelTexts) || isOneOf(option, numberOptions) || option == "--delay";
}

bool checkValue(const std::string& option, const std::string& value, std::string& problem) {
  double parsed = 0;
  // The parsed value is dropped, as only the syntax matters here: "inf" passes and is left to
  // readBackFault.
  if (isOneOf(option, numberOptions) && !number(value, parsed)) {
    problem = "Bad number for " + option + " : " + value;
    return false;
  }
  DT::time delay;
  if (option == "--delay" && !delay.set(value)) {
    problem = "Bad interval for --delay : " + value;
    return false;
  }
  return true;
}

// Returns false at the first channel that cannot be chosen, with problem set by chooseChannels.
// The recording's edits and those of earlier channels are already in file by then.
bool apply(vqr& file, const Request& request, Fields& edited, std::string& problem) {
  for (const Edit& edit : request.info) {
    setInfo(file, edit);
    edited.emplace(-1, fieldOf(edit.option));
  }
  for (const ChannelEdits& channel : request.channels) {
    std::vector<int> chosen;
    if (!cli::chooseChannels(file, {channel.channel}, chosen, problem)) return false;
    for (const Edit& edit : channel.edits) {
      // One selector goes in, so chosen[0] is the channel's list index, not its number.
      setChannel(*file.Chan(chosen[0]), edit);
      edited.emplace(chosen[0], fieldOf(edit.option));
    }
  }
  return true;
}

// Returns an empty text when the header reads back unchanged, else a message naming the first
// difference found. file itself is not altered.
std::string readBackFault(const vqr& file, const Request& request, const Fields& edited) {
  std::ostringstream text;
  file.wrs(text, vqr_header::text);
  std::istringstream in(text.str());
  ivqr back;
  back.open(file.File() + ivqr::ext, in);  // as every reader reads it

  // An empty field means that no culprit or difference has been found, and index -1 goes with the
  // recording's own fields.
  int index = -1;
  std::string field;
  if (back.Status() != vqr_status::ok) {
    // Only a number given here can make the header unreadable: a non-finite one.
    for (const auto& entry : edited) {
      const Edit* given = givenFor(file, request, entry.first, entry.second);
      double value = 0;
      if (given != nullptr && number(given->value, value) && !std::isfinite(value)) {
        index = entry.first;
        field = entry.second;
        break;
      }
    }
  } else {
    field = infoDifference(file, back);
    // Runs only while nothing differs. infoDifference has already compared the channel counts, so
    // back has a channel at each i.
    for (int i = 0; field.empty() && i < file.Channels(); ++i) {
      // A mask of all ones leaves no field out of the comparison.
      field = channelFieldName(channelDifference(*file.Chan(i), *back.Chan(i), ~0u));
      index = field.empty() ? -1 : i;
    }
  }
  // An empty field is success only if the header could be read; otherwise no given number explains
  // the failure and the general message is used.
  if (field.empty()) return back.Status() == vqr_status::ok ? "" : "The new header cannot be read";
  // Only a field noted in edited is blamed on its option. After "--scale 0.1" for list index 2, a
  // difference in {2, "scale"} quotes that option and value, while one in {2, "unit"} gets the
  // message below, with the channel's number instead of its index.
  const Edit* given =
      edited.count({index, field}) != 0 ? givenFor(file, request, index, field) : nullptr;
  if (given != nullptr) return given->option + " " + given->value + " would not read back as given";
  const std::string where =
      index < 0 ? "" : "channel " + std::to_string(file.Chan(index)->Channel()) + " ";
  return "The header's " + where + field + " would not read back unchanged";
}

}  // namespace vqredit
