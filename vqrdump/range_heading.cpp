/*
 * Writes the heading that tells which recording and which rows a result covers, as aligned text
 * fields or as JSON members; in both, the last row is rows.end - 1, because end is one past it.
 */
#include "vqrdump/range_heading.h"

#include <string>

#include "cli/grid.h"
#include "cli/shown_text.h"
#include "vqrdump/table.h"

namespace vqrdump {

void writeRangeHeading(const ivqr& file, const cli::Rows& rows, const cli::InstantForm& form,
                       std::ostream& out) {
  const bool any = rows.count() > 0;
  // Called only when the range has rows, since an empty one has no first or last instant to look
  // up.
  const auto at = [&](int k) { return cli::instantText(cli::instant(file, k), form); };
  writeField("file", cli::shown(file.File() + ivqr::ext), headingKeyWidth, out);
  // Rows with first 3 and end 10 print as 3..9 (7).
  writeField("rows",
             any ? std::to_string(rows.first) + ".." + std::to_string(rows.end - 1) + " (" +
                       std::to_string(rows.count()) + ")"
                 : "none",
             headingKeyWidth, out);
  writeField("from", any ? at(rows.first) : "none", headingKeyWidth, out);
  writeField("to", any ? at(rows.end - 1) : "none", headingKeyWidth, out);
}

void writeRangeHeading(const ivqr& file, const cli::Rows& rows, const cli::InstantForm& form,
                       JsonWriter& json) {
  json.text("file", file.File() + ivqr::ext);
  // Here "rows" is the count alone; the indices have members of their own.
  json.number("rows", static_cast<long long>(rows.count()));
  if (rows.count() > 0) {
    json.number("from_index", static_cast<long long>(rows.first));
    json.number("to_index", static_cast<long long>(rows.end - 1));
    json.instant("from", cli::instant(file, rows.first), form);
    json.instant("to", cli::instant(file, rows.end - 1), form);
  } else {
    // An empty range keeps the same members, as null, so a reader finds the same keys either way.
    for (const char* key : {"from_index", "to_index", "from", "to"}) json.null(key);
  }
}

}  // namespace vqrdump
