// Several recordings in one run: each mode's block for each one in the order named, a JSON
// array of the objects one name gives, and a failing recording reported and left out.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/test_support.h"
#include "vqrdump/dump_fixture.h"
#include "vqrdump/json_reader.h"

namespace {

using dump_test::joined;
using dump_test::vqrdump;
using testing_support::TempDir;
using testing_support::writeFile;

// Three recordings that differ: the example one, one of half seconds with a float channel,
// and one whose channel 2 has lost its sample file.
void writeRecordings(const TempDir& dir) {
  dump_test::writeRecording(dir, "a");
  writeFile(dir / "b.vqr",
            dump_test::header("b", "31.01.2024 23:59:59", "0.5s", {{1, "f4", 0, 3, "level", "m"}}));
  writeFile(dir / "b.1", dump_test::f4({1.5f, dump_test::undefinedFloat(), 2.25f}));
  dump_test::writeRecording(dir, "c");
}

// The JSON array of single objects: each line indented by two blanks, commas between.
std::string asArray(const std::vector<std::string>& objects) {
  std::string text = "[\n";
  for (std::size_t i = 0; i < objects.size(); ++i) {
    std::string object = objects[i];
    object.pop_back();  // its last line end
    text += "  ";
    for (char c : object) text += c == '\n' ? std::string("\n  ") : std::string(1, c);
    text += i + 1 < objects.size() ? ",\n" : "\n";
  }
  return text + "]\n";
}

struct ModeCase {
  const char* name;
  std::vector<std::string> options;
};

void PrintTo(const ModeCase& c, std::ostream* os) { testing_support::printValues(os, c.name); }

class SeveralRecordings : public ::testing::TestWithParam<ModeCase> {};

// The text modes: the blocks one name gives, one blank line apart, in the order named.
TEST_P(SeveralRecordings, OneBlockEachInTheirOrder) {
  TempDir dir;
  writeRecordings(dir);
  const auto a = vqrdump(dir, joined({"a"}, GetParam().options));
  const auto b = vqrdump(dir, joined({"b"}, GetParam().options));
  ASSERT_EQ(a.exitCode, 0) << a.err;
  ASSERT_EQ(b.exitCode, 0) << b.err;
  const auto both = vqrdump(dir, joined({"b", "a", "b"}, GetParam().options));
  EXPECT_EQ(both.exitCode, 0) << both.err;
  EXPECT_EQ(both.out, b.out + "\n" + a.out + "\n" + b.out);
  EXPECT_EQ(both.err, "");
}

// With --json, an array of the objects that one name gives; one name gives its object.
TEST_P(SeveralRecordings, JsonArrayOfTheObjects) {
  TempDir dir;
  writeRecordings(dir);
  const auto a = vqrdump(dir, joined({"a", "--json"}, GetParam().options));
  const auto b = vqrdump(dir, joined({"b", "--json"}, GetParam().options));
  ASSERT_EQ(a.exitCode, 0) << a.err;
  ASSERT_EQ(b.out.substr(0, 2), "{\n");
  const auto both = vqrdump(dir, joined({"a", "b", "--json"}, GetParam().options));
  EXPECT_EQ(both.exitCode, 0) << both.err;
  EXPECT_EQ(both.out, asArray({a.out, b.out}));
  const json_test::Value doc = json_test::parse(both.out);
  ASSERT_EQ(doc.kind, json_test::Value::array);
  ASSERT_EQ(doc.items.size(), 2u);
  EXPECT_EQ(doc[1]["file"].utf8(), "b.vqr");
}

// A recording that cannot be read is reported on standard error and left out; the others
// are shown and the exit status is 1.
TEST_P(SeveralRecordings, FailingOneIsReportedAndLeftOut) {
  TempDir dir;
  writeRecordings(dir);
  const auto a = vqrdump(dir, joined({"a"}, GetParam().options));
  const auto b = vqrdump(dir, joined({"b"}, GetParam().options));
  const auto result = vqrdump(dir, joined({"a", "missing", "b"}, GetParam().options));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, a.out + "\n" + b.out);
  EXPECT_EQ(result.err,
            "vqrdump: missing: its header file cannot be opened (missing, unreadable or not a "
            "regular file)\n");
  const auto json = vqrdump(dir, joined({"missing", "a", "nothing"}, GetParam().options,
                                        std::vector<std::string>{"--json"}));
  const auto aJson = vqrdump(dir, joined({"a", "--json"}, GetParam().options));
  EXPECT_EQ(json.exitCode, 1);
  EXPECT_EQ(json.out, asArray({aJson.out}));
  const auto none = vqrdump(dir, joined({"missing", "nothing", "--json"}, GetParam().options));
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.out, "[]\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, SeveralRecordings,
                         ::testing::Values(ModeCase{"description", {}},
                                           ModeCase{"stats", {"--stats"}},
                                           ModeCase{"gaps", {"--gaps", "--min-gap", "1"}},
                                           ModeCase{"stats_of_rows", {"--stats", "--count", "2"}}),
                         testing_support::namedBy(&ModeCase::name));

// A channel or an instant that one of the recordings lacks: the message names that one.
TEST(SeveralRecordingsFaults, MessagesNameTheRecording) {
  TempDir dir;
  writeRecordings(dir);
  const auto channel = vqrdump(dir, {"a", "b", "--stats", "--channels", "1"});
  EXPECT_EQ(channel.exitCode, 0) << channel.err;
  const auto lacking = vqrdump(dir, {"b", "a", "--stats", "--channels", "X"});
  EXPECT_EQ(lacking.exitCode, 1);
  EXPECT_EQ(lacking.out, vqrdump(dir, {"a", "--stats", "--channels", "X"}).out);
  EXPECT_EQ(lacking.err, "vqrdump: b: Unknown channel : X\n");
  const auto outside = vqrdump(dir, {"a", "b", "--gaps", "--from", "2000-01-01T00:00:10"});
  EXPECT_EQ(outside.exitCode, 1);
  EXPECT_EQ(outside.err,
            "vqrdump: b: Instant outside the grid (2024-01-31T23:59:59.0 .. "
            "2024-02-01T00:00:00.0) : 2000-01-01T00:00:10\n");
  EXPECT_EQ(outside.out, vqrdump(dir, {"a", "--gaps", "--from", "2000-01-01T00:00:10"}).out);
}

// A faulty sample file: the description is still printed, with the others', and the status
// is 1; a mode that reads samples leaves that recording out.
TEST(SeveralRecordingsFaults, SampleFileMissing) {
  TempDir dir;
  writeRecordings(dir);
  std::remove((dir / "c.2").c_str());
  const std::string line = "vqrdump: c: channel 2: its sample file c.2 is missing\n";
  const auto a = vqrdump(dir, {"a"});
  const auto c = vqrdump(dir, {"c"});
  const auto described = vqrdump(dir, {"c", "a"});
  EXPECT_EQ(described.exitCode, 1);
  EXPECT_EQ(described.out, c.out + "\n" + a.out);
  EXPECT_EQ(described.err, line);
  const auto aStats = vqrdump(dir, {"a", "--stats"});
  const auto stats = vqrdump(dir, {"c", "a", "--stats"});
  EXPECT_EQ(stats.exitCode, 1);
  EXPECT_EQ(stats.out, aStats.out);
  EXPECT_EQ(stats.err, line);
}

}  // namespace
