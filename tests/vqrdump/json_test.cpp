// vqrdump --json: the description as one JSON object, read back and compared with the
// header as the library reads it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "datafile/vqr.h"
#include "support/case_names.h"
#include "support/test_support.h"
#include "vqrdump/dump_fixture.h"
#include "vqrdump/json_reader.h"

namespace {

using testing_support::case_printing::operator<<;

using dump_test::vqrdump;
using testing_support::TempDir;
using testing_support::writeFile;

// Checks vqrdump --json by parsing its output with json_test::parse and holding the tree against
// fixed values and against the fields that ivqr and chan read from the same header. Each test
// writes its files into a temporary directory and runs vqrdump there. JSON strings hold Unicode
// text, while header fields can hold arbitrary bytes; headerBytes() bridges this by choosing the
// decoding from the object's own byte_strings list. The first two tests share one header and
// differ in the length of its sample file, which decides between a clean description and a
// reported problem.
std::vector<std::string> strings(const json_test::Value& array) {
  std::vector<std::string> out;
  for (const json_test::Value& item : array.items) out.push_back(item.utf8());
  return out;
}

// A string as the bytes it stands for: byte by byte when its key is in byte_strings.
std::string headerBytes(const json_test::Value& object, const std::string& key) {
  // The list belongs to the object that holds the key, so the file and each channel have their
  // own. A listed string carries one code point per byte: the byte E9 arrives as U+00E9, and
  // bytes() makes it E9 again.
  for (const json_test::Value& name : object["byte_strings"].items)
    if (name.utf8() == key) return object[key].bytes();
  return object[key].utf8();
}

// Every header field, and strings that JSON must escape or cannot hold as they are.
const char* const fullHeader =
    "#vqrTXT0\n[info]\n version{101}\n date{21.11.2023 06:00:00.25}\n sampling{1m 30s}\n"
    " site{Caf\xE9 \"north\"}\n latitude{52.5\xC2\xB0N}\n longitude{13.4E}\n height{34 m}\n"
    " comment*{tab\there\nback\\slash \x01\x7F end\n}\n file{full}\n"
    "[channel]\n channel{4}\n name{\xCE\x94Z}\n unit{nT}\n code{u3}\n offset{2}\n length{2}\n"
    " scale{0.25}\n sensitivity{-2}\n base{1e-7}\n rotation{12.5}\n delay{1.5s}\n"
    " comment*{bad \xF0\x28 byte}\n file{z.bin}\n"
    "[channel]\n channel{5}\n code{f4}\n file{none.bin}\n[]\n";

TEST(Json, DescriptionReadsBackAsTheHeader) {
  TempDir dir;
  writeFile(dir / "full.vqr", fullHeader);
  // Two samples of code u3 take three bytes each, so six bytes are just enough.
  writeFile(dir / "z.bin", "123456");
  auto result = vqrdump(dir, {"full", "--json"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const json_test::Value doc = json_test::parse(result.out);
  ivqr file(dir / "full");
  ASSERT_EQ(file.Status(), 0);

  // Compares the order as well as the names, so a new, missing or moved field fails here.
  EXPECT_EQ(doc.keys,
            (std::vector<std::string>{"file", "version", "site", "latitude", "longitude", "height",
                                      "comment", "start", "sampling", "sampling_us", "length",
                                      "end", "byte_strings", "channels"}));
  EXPECT_EQ(doc["file"].utf8(), "full.vqr");
  EXPECT_EQ(doc["version"].numberValue, 101);
  EXPECT_EQ(headerBytes(doc, "site"), file.Site());
  EXPECT_EQ(doc["site"].utf8(), "Caf\xC3\xA9 \"north\"");
  EXPECT_EQ(headerBytes(doc, "latitude"), file.Latitude());
  EXPECT_EQ(headerBytes(doc, "longitude"), file.Longitude());
  EXPECT_EQ(headerBytes(doc, "height"), file.Height());
  EXPECT_EQ(headerBytes(doc, "comment"), file.Comment());
  // Only the site has a byte that is not UTF-8. The comment's control characters are valid UTF-8
  // and need escapes, not a place in this list.
  EXPECT_EQ(strings(doc["byte_strings"]), std::vector<std::string>{"site"});
  EXPECT_EQ(doc["start"].utf8(), "2023-11-21T06:00:00.25");
  EXPECT_EQ(doc["sampling"].utf8(), "1m 30s");
  EXPECT_EQ(doc["sampling_us"].numberValue, 90e6);
  // Channel 4 starts at row 2 and stores two samples, which makes four rows; channel 5 adds none.
  EXPECT_EQ(doc["length"].numberValue, 4);
  // The end is the instant of the last row, not the one after it: 3 steps of 90 s are 4 min 30 s
  // after the start.
  EXPECT_EQ(doc["end"].utf8(), "2023-11-21T06:04:30.25");

  ASSERT_EQ(doc["channels"].items.size(), 2u);
  const json_test::Value& z = doc["channels"][0];
  // Chan() takes the position in the header, here 0, while the channel's own number is 4.
  const chan& c = *file.Chan(0);
  EXPECT_EQ(z["number"].numberValue, 4);
  EXPECT_EQ(headerBytes(z, "name"), c.Name());
  EXPECT_EQ(z["name"].utf8(), "\xCE\x94Z");
  EXPECT_EQ(z["unit"].utf8(), "nT");
  EXPECT_EQ(z["code"].utf8(), "u3");
  EXPECT_EQ(z["offset"].numberValue, 2);
  EXPECT_EQ(z["samples"].numberValue, 2);
  EXPECT_EQ(z["scale"].numberValue, 0.25);
  EXPECT_EQ(z["sensitivity"].numberValue, -2);
  EXPECT_EQ(z["base"].numberValue, 1e-7);
  EXPECT_EQ(z["rotation"].numberValue, 12.5);
  EXPECT_EQ(z["delay"].utf8(), "1.5s");
  EXPECT_EQ(z["delay_us"].numberValue, 1.5e6);
  EXPECT_EQ(headerBytes(z, "comment"), c.Comment());
  // F0 opens a four-byte sequence and 28 cannot continue it, so the whole comment goes byte by
  // byte. The name's CE 94 is valid and passes as ordinary text.
  EXPECT_EQ(strings(z["byte_strings"]), std::vector<std::string>{"comment"});
  EXPECT_EQ(z["sample_file"].utf8(),
            "z.bin");  // as the header names it, from the working directory
  EXPECT_TRUE(z["problem"].isNull());

  // The test never writes none.bin, the file this channel names; with no samples stored, that is
  // not a problem.
  const json_test::Value& empty = doc["channels"][1];
  EXPECT_EQ(empty["name"].utf8(), "");
  EXPECT_EQ(empty["samples"].numberValue, 0);
  EXPECT_TRUE(empty["problem"].isNull());
}

// A faulty sample file: the line on standard error, exit 1, and the reason in the JSON.
TEST(Json, ProblemOfASampleFile) {
  TempDir dir;
  writeFile(dir / "full.vqr", fullHeader);
  // One byte short of the six that the two samples need.
  writeFile(dir / "z.bin", "12345");
  auto result = vqrdump(dir, {"full", "--json", "--channels", "4"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "vqrdump: full: channel 4: its sample file z.bin is shorter than its header says\n");
  // The JSON must be complete and parse even though the run ends with exit code 1.
  const json_test::Value doc = json_test::parse(result.out);
  // The option --channels 4 leaves channel 5 out of the array.
  ASSERT_EQ(doc["channels"].items.size(), 1u);
  EXPECT_EQ(doc["channels"][0]["problem"].utf8(),
            "its sample file z.bin is shorter than its header says");
}

// One --time form with the start expected in it; isNumber tells whether that start must be a bare
// JSON number or a string. fields() returns references into the case, so its result must not
// outlive it.
struct InstantCase {
  const char* form;
  bool isNumber;
  const char* start;
  auto fields() const { return std::tie(form, start); }
};

class JsonInstants : public ::testing::TestWithParam<InstantCase> {};

// Instants are strings in the text forms and plain numbers in the epoch form; the end of
// an empty grid is null.
TEST_P(JsonInstants, InTheChosenForm) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  // Without channels the recording has no rows: it still has a start, but no last row whose
  // instant could be its end.
  writeFile(dir / "e.vqr", dump_test::header("e", "01.01.2000 00:00:00", "1s", {}));
  const auto full =
      json_test::parse(vqrdump(dir, {"rec", "--json", "--time", GetParam().form}).out);
  const auto empty = json_test::parse(vqrdump(dir, {"e", "--json", "--time", GetParam().form}).out);
  const auto& start = full["start"];
  EXPECT_EQ(start.kind, GetParam().isNumber ? json_test::Value::number : json_test::Value::string);
  // For a number the literal is compared, not the double, so that the six decimals count too.
  EXPECT_EQ(GetParam().isNumber ? start.numberText : start.utf8(), GetParam().start);
  EXPECT_TRUE(empty["end"].isNull());
  EXPECT_TRUE(empty["channels"].items.empty());
}

// The three starts are one instant: 946684800 is 1 January 2000, 00:00 UTC, in Unix seconds. The
// ISO form has no fraction, as the grid has whole seconds.
INSTANTIATE_TEST_SUITE_P(Forms, JsonInstants,
                         ::testing::Values(InstantCase{"native", false,
                                                       "01.01.2000 00:00:00.000000"},
                                           InstantCase{"iso", false, "2000-01-01T00:00:00"},
                                           InstantCase{"epoch", true, "946684800.000000"}));

}  // namespace
