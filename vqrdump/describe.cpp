/*
 * Prints a recording's header as lines of key and value, then, if channels were chosen, a table of
 * them and those of their comments that are not empty. It asks the file only for its description,
 * never for sample values. dateText, codeText and stretchText put a word such as undefined or none
 * where there is no value to show.
 */
#include "vqrdump/describe.h"

#include <ostream>

#include "cli/grid.h"
#include "cli/number_text.h"
#include "cli/shown_text.h"
#include "vqrdump/table.h"

namespace vqrdump {

namespace {

// Two more than the 9 characters of longitude, the longest header key; the channel comments
// likewise take key.size() + 2.
constexpr std::size_t keyWidth = 11;

// A multi-line text without its final line ends, which would show as empty lines.
std::string trimmedLines(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string dateText(const DT::date& when, const cli::InstantForm& form) {
  return when.good() ? cli::instantText(when, form) : "undefined";
}

}  // namespace

std::string codeText(int code) {
  // The range is checked before chan::cod is indexed, so a code outside it gives none.
  return code >= vqr_code::u2 && code < chan::codes ? chan::cod[code] : "none";
}

std::string stretchText(const chan& c) {
  if (c.Samples() <= 0) return "none";
  // The sum is taken in 64 bits because it may pass INT_MAX before the 1 comes off. The end is
  // inclusive: offset 5 with 3 samples gives 5..7.
  const long long last = static_cast<long long>(c.Offset()) + c.Samples() - 1;
  return std::to_string(c.Offset()) + ".." + std::to_string(last);
}

void describe(const ivqr& file, const std::vector<int>& chosen, const cli::InstantForm& form,
              std::ostream& out) {
  const int length = file.Length();
  // Every text of the header is shown, never obeyed (cli/shown_text.h); a comment's line
  // feeds are its continuation lines.
  const auto field = [&](const char* key, const std::string& value) {
    writeField(key, cli::shownLines(value), keyWidth, out);
  };
  field("file", cli::shown(file.File() + ivqr::ext));
  field("version", std::to_string(file.Version()));
  field("site", cli::shown(orDash(file.Site())));
  field("latitude", cli::shown(orDash(file.Latitude())));
  field("longitude", cli::shown(orDash(file.Longitude())));
  field("height", cli::shown(orDash(file.Height())));
  field("comment", orDash(trimmedLines(file.Comment())));
  field("start", dateText(file.Date(), form));
  field("sampling", file.Sampling().get());
  field("length", std::to_string(length));
  // An empty recording has no last grid index, so length - 1 is used only when length is positive.
  field("end", length > 0 ? dateText(cli::instant(file, length - 1), form) : "none");
  field("channels", std::to_string(file.Channels()));
  if (chosen.empty()) return;

  std::vector<TableRow> rows{{"number", "name", "unit", "code", "stored", "scale", "sensitivity",
                              "base", "rotation", "delay", "sample file"}};
  for (int index : chosen) {
    const chan& c = *file.Chan(index);
    // Only their position ties the cells to the titles above, so both lists must change together.
    rows.push_back({std::to_string(c.Channel()), cli::shown(orDash(c.Name())),
                    cli::shown(orDash(c.Unit())), codeText(c.Code()), stretchText(c),
                    cli::numberText(c.Scale()), cli::numberText(c.Sensitivity()),
                    cli::numberText(c.Base()), cli::numberText(c.Rotation()), c.Delay().get(),
                    cli::shown(orDash(c.File()))});
  }
  out << '\n';
  writeTable(rows, out);

  bool first = true;
  for (int index : chosen) {
    const chan& c = *file.Chan(index);
    const std::string comment = trimmedLines(c.Comment());
    if (comment.empty()) continue;
    // Written before the first comment that is printed, so that channels without comments leave no
    // stray blank line.
    if (first) out << '\n';
    first = false;
    const std::string key = "channel " + std::to_string(c.Channel()) + " comment";
    writeField(key, cli::shownLines(comment), key.size() + 2, out);
  }
}

}  // namespace vqrdump
