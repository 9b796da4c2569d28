/*
 * Builds the JSON description of one recording in memory and writes it to out in one step at the
 * end. Header fields come first, then one object per entry of chosen, in that order. The header
 * and each channel close their own strings with a byte_strings list, so a reader can tell which of
 * them stand for raw bytes.
 */
#include "vqrdump/description_json.h"

#include <ostream>

#include "cli/grid.h"
#include "datafile/sample_check.h"
#include "vqrdump/describe.h"
#include "vqrdump/json.h"

namespace vqrdump {

void describeJson(const ivqr& file, const std::vector<int>& chosen, const cli::InstantForm& form,
                  std::ostream& out) {
  JsonWriter json;
  json.beginObject();
  json.text("file", file.File() + ivqr::ext);
  json.number("version", static_cast<long long>(file.Version()));
  json.text("site", file.Site());
  json.text("latitude", file.Latitude());
  json.text("longitude", file.Longitude());
  json.text("height", file.Height());
  json.text("comment", file.Comment());
  json.instant("start", file.Date(), form);
  json.text("sampling", file.Sampling().get());
  json.number("sampling_us", static_cast<long long>(file.Sampling()));
  json.number("length", static_cast<long long>(file.Length()));
  // The last grid index is one less than the length: 10 samples end at index 9. Without samples
  // there is no last instant, yet the member stays, as null.
  if (file.Length() > 0)
    json.instant("end", cli::instant(file, file.Length() - 1), form);
  else
    json.null("end");
  json.byteStrings();
  json.beginArray("channels");
  for (int index : chosen) {
    const chan& c = *file.Chan(index);
    json.beginObject();
    json.number("number", static_cast<long long>(c.Channel()));
    json.text("name", c.Name());
    json.text("unit", c.Unit());
    // A code outside the table becomes null here, not the "none" that codeText gives for it.
    if (c.Code() >= 0 && c.Code() < chan::codes)
      json.text("code", codeText(c.Code()));
    else
      json.null("code");
    json.number("offset", static_cast<long long>(c.Offset()));
    json.number("samples", static_cast<long long>(c.Samples()));
    json.number("scale", c.Scale());
    json.number("sensitivity", c.Sensitivity());
    json.number("base", c.Base());
    json.number("rotation", c.Rotation());
    json.text("delay", c.Delay().get());
    json.number("delay_us", static_cast<long long>(c.Delay()));
    json.text("comment", c.Comment());
    json.text("sample_file", c.File());
    const std::string problem = vqr_check::sampleProblem(c);
    if (problem.empty())
      json.null("problem");
    else
      json.text("problem", problem);
    // Has to come after the channel's last string, problem included, and before endObject, which
    // drops the keys collected for this object.
    json.byteStrings();
    json.endObject();
  }
  json.endArray();
  json.endObject();
  out << json.finish();
}

}  // namespace vqrdump
