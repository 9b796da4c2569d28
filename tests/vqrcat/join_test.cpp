// What vqrcat writes: a day cut into hours by vqrcp and joined again is the day; gaps
// read as undefined; --overlap later and --code f4; and the inputs and outputs it
// refuses, with nothing made or changed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/data_files.h"
#include "support/recordings.h"
#include "support/refusal_checks.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

// The work directory is the test's own, so arguments are bare names and the messages compared
// below hold those names, not the directory's random path.
testing_support::RunResult vqrcat(const TempDir& dir, const std::vector<std::string>& args) {
  return testing_support::run(VQRCAT_PATH, args, dir.path());
}

// vqrcp only prepares inputs here: it cuts the day into the hours that are joined again.
testing_support::RunResult vqrcp(const TempDir& dir, const std::vector<std::string>& args) {
  return testing_support::run(VQRCP_PATH, args, dir.path());
}

// The fields of a header of channels 1 .. channels with their sample files renamed to
// base.N.
std::vector<std::string> withFiles(std::vector<std::string> fields, const std::string& base,
                                   int channels) {
  // Each pass replaces one field and leaves the rest, so a header copied under another base name
  // can be compared whole.
  for (int n = 1; n <= channels; ++n)
    fields = recordings::with(fields, "channel " + std::to_string(n) + " file",
                              base + "." + std::to_string(n));
  return fields;
}

// A day sampled every 10 s: "T" (f4) and "p" (u2, calibrated) store the whole day with
// some undefined samples, "w" (u4) stores 05:00 to 17:00 only.
void writeDay(const TempDir& dir) {
  // 86400 s at one sample every 10 s make 8640 samples, which is 360 an hour; the hour arithmetic
  // below rests on that 360.
  constexpr int n = 8640;
  std::vector<double> t(n), p(n), w(12 * 360);
  for (int i = 0; i < n; ++i) {
    // Every 97th sample is undefined, starting with the first. 97 does not divide 360, so the
    // markers fall at shifting places within the hours.
    t[static_cast<std::size_t>(i)] = i % 97 == 0 ? UNDEF::Undef : 20 + (i % 500) * 0.01;
    // The values rise in steps of 0.5 from 1000, matching the scale and base set below, so each is
    // a whole number of raw steps (0 to 299) and u2 holds it exactly.
    p[static_cast<std::size_t>(i)] = 1000 + (i % 300) * 0.5;
  }
  for (std::size_t i = 0; i < w.size(); ++i) w[i] = static_cast<double>(i % 40);
  recordings::Recording day;
  day.start = "1 jan 2024 0:0:0";
  day.samplingUs = 10000000;
  auto pressure = recordings::channel(2, vqr_code::u2, 0, p, "p", "hPa");
  pressure.scale = 0.5;
  pressure.base = 1000;
  // Offset 5 * 360 = 1800 and 4320 samples put the stretch at indices 1800 to 6119. Half of the 24
  // hours thus have no sample of this channel, and the join must cope with inputs where it is
  // empty.
  auto wind = recordings::channel(3, vqr_code::u4, 5 * 360, w, "w", "m/s");
  // A channel comment is set so that the comparison of header fields also shows whether the join
  // keeps it.
  wind.comment = "cup";
  day.channels = {recordings::channel(1, vqr_code::f4, 0, t, "T", "degC"), pressure, wind};
  ASSERT_TRUE(recordings::write(dir / "day", day));
}

TEST(Join, OfADayCutIntoHoursIsTheDay) {
  TempDir dir;
  writeDay(dir);
  std::vector<std::string> args;
  for (int hour = 0; hour < 24; ++hour) {
    const std::string name = "h" + std::to_string(hour);
    // Hour 5, for example, takes 360 samples from index 1800. The cuts touch without overlapping,
    // so the join needs no --overlap.
    ASSERT_EQ(
        vqrcp(dir, {"day", name, "--from", std::to_string(hour * 360), "--count", "360"}).exitCode,
        0);
    args.push_back(name);
  }
  // The fixed seed makes a failure repeatable. The output's name is added only after the shuffle,
  // since the last name is the output.
  std::shuffle(args.begin(), args.end(), std::mt19937(24));  // any order given
  args.push_back("out");
  const auto result = vqrcat(dir, args);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(recordings::fields(dir / "out"), withFiles(recordings::fields(dir / "day"), "out", 3));
  // Comparing inside EXPECT_TRUE keeps a failure from printing thousands of samples.
  EXPECT_TRUE(recordings::values(dir / "out") == recordings::values(dir / "day"));
  // Equal bytes ask for more than equal values: out.3 must hold just the samples from 05:00 to
  // 17:00, not a whole day padded with undefined markers that would read the same.
  for (const char* n : {".1", ".2", ".3"})
    EXPECT_TRUE(readFile(dir / (std::string("out") + n)) ==
                readFile(dir / (std::string("day") + n)))
        << n;
}

// a fills indices 0 and 1 and b starts at 5, so 2, 3 and 4 belong to neither.
TEST(Join, GapsReadAsUndefinedAndAreStoredAsMarkers) {
  TempDir dir;
  recordings::Recording a, b;
  a.channels = {recordings::channel(1, vqr_code::u2, 0, {1, 2}, "X")};
  b.start = "1 jan 2000 0:0:5";
  b.channels = {recordings::channel(1, vqr_code::u2, 0, {3}, "X")};
  ASSERT_TRUE(recordings::write(dir / "a", a));
  ASSERT_TRUE(recordings::write(dir / "b", b));
  ASSERT_EQ(vqrcat(dir, {"b", "a", "out"}).exitCode, 0);
  const double u = UNDEF::Undef;
  EXPECT_EQ(recordings::values(dir / "out"),
            (std::vector<std::vector<double>>{{1, 2, u, u, u, 3}}));
  // The three missing samples stand in the file as u2's undefined marker 0xFFFF, 2 bytes each,
  // between the unchanged bytes of a and b.
  EXPECT_EQ(readFile(dir / "out.1"), readFile(dir / "a.1") +
                                         data_files::stored({0xFFFF, 0xFFFF, 0xFFFF}, 2) +
                                         readFile(dir / "b.1"));
}

// The site, coordinates, height and comment are the earliest input's, whichever is given
// first.
TEST(Join, KeepsTheEarliestInputsSiteWhateverTheOrderGiven) {
  TempDir dir;
  recordings::Recording a, b;
  a.channels = {recordings::channel(1, vqr_code::f4, 0, {1, 2}, "X")};
  // The copy gives b the same channel as a, which a join without --code f4 requires; only the
  // start and the descriptive fields are then changed.
  b = a;
  // a holds two samples, so second 2 is right behind its end: neither gap nor overlap.
  b.start = "1 jan 2000 0:0:2";
  b.site = "South";
  b.latitude = "-1";
  b.longitude = "2";
  b.height = "3 m";
  b.comment = "later";
  ASSERT_TRUE(recordings::write(dir / "a", a));
  ASSERT_TRUE(recordings::write(dir / "b", b));
  // b comes first on the command line, so a join that took these fields from the first argument
  // would show "South" and fail.
  ASSERT_EQ(vqrcat(dir, {"b", "a", "out"}).exitCode, 0);
  const auto fields = recordings::fields(dir / "out");
  const auto earliest = recordings::fields(dir / "a");
  // version, date, sampling and length first, then site .. comment
  ASSERT_GE(fields.size(), 9u);
  // Fields 4 to 8 are the five compared; the four before them are left out because the length, for
  // one, rightly differs from a's.
  EXPECT_EQ(std::vector<std::string>(fields.begin() + 4, fields.begin() + 9),
            std::vector<std::string>(earliest.begin() + 4, earliest.begin() + 9));
}

TEST(Join, LaterInputWinsWhereItStoresEvenAMarker) {
  TempDir dir;
  recordings::Recording a, b;
  a.channels = {recordings::channel(1, vqr_code::f4, 0, {1, 2, 3, 4, 5}, "X")};
  b.start = "1 jan 2000 0:0:1";
  // Start 1 and offset 1 place these two samples at output indices 2 and 3. Index 1 lies on b's
  // grid but b stores nothing there.
  b.channels = {recordings::channel(1, vqr_code::f4, 1, {UNDEF::Undef, 9}, "X")};
  ASSERT_TRUE(recordings::write(dir / "a", a));
  ASSERT_TRUE(recordings::write(dir / "b", b));
  // Without the option the overlap is refused, and the message names the inputs in order of time.
  EXPECT_EQ(vqrcat(dir, {"a", "b", "out"}).err,
            "vqrcat: a and b overlap; --overlap later lets the later one win\n");
  // Here b is given first and still wins, because later means the later start, not the later
  // argument.
  ASSERT_EQ(vqrcat(dir, {"b", "a", "out", "--overlap", "later"}).exitCode, 0);
  // Index 1 keeps a's 2, index 2 takes b's marker over a's 3, index 3 takes 9 over 4, and a's 5
  // returns after b's end.
  EXPECT_EQ(recordings::values(dir / "out"),
            (std::vector<std::vector<double>>{{1, 2, UNDEF::Undef, 9, 5}}));
}

TEST(Join, AsFloatsJoinsDifferentCalibrationsThroughThem) {
  TempDir dir;
  recordings::Recording a, b;
  auto x = recordings::channel(1, vqr_code::u2, 0, {1.5, 2}, "X", "V");
  // With this scale 1.5 and 2 are 3 and 4 raw steps, so u2 stores them exactly and they can be
  // compared without a tolerance.
  x.scale = 0.5;
  a.channels = {x};
  b.start = "1 jan 2000 0:0:2";
  b.channels = {recordings::channel(1, vqr_code::f4, 0, {0.1, UNDEF::Undef}, "X", "V")};
  ASSERT_TRUE(recordings::write(dir / "a", a));
  ASSERT_TRUE(recordings::write(dir / "b", b));
  // The units are alike on purpose: --code f4 bridges differing codes and calibrations but not
  // differing units, as the refusals below show.
  EXPECT_EQ(vqrcat(dir, {"a", "b", "out"}).err,
            "vqrcat: b: channel 1: its code (f4) is not that of a (u2); --code f4 joins them "
            "as floats\n");
  ASSERT_EQ(vqrcat(dir, {"a", "b", "out", "--code", "f4"}).exitCode, 0);
  // 0.1 has no exact float form, so what comes back is the nearest float widened to double, not
  // the double 0.1.
  EXPECT_EQ(recordings::values(dir / "out"),
            (std::vector<std::vector<double>>{{1.5, 2, static_cast<double>(0.1f), UNDEF::Undef}}));
  const auto fields = recordings::fields(dir / "out");
  EXPECT_NE(std::find(fields.begin(), fields.end(), "channel 1 code=f4"), fields.end());
  // The floats written are already calibrated, so the output must not keep a's scale of 0.5: it
  // would be applied a second time and 1.5 would read as 0.75.
  EXPECT_NE(std::find(fields.begin(), fields.end(), "channel 1 scale=1"), fields.end());
}

struct RefusalCase {
  // prepare may change b in memory, which the test then writes, or put its own b files into dir,
  // which the test then leaves alone.
  const char* label;
  // Writes the inputs "a" and "b" into dir (a: channel 1 "X" f4 at 0..1).
  std::function<void(const TempDir&, recordings::Recording& b)> prepare;
  std::vector<std::string> args;
  std::string message;  // after "vqrcat: "
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

// Both inputs start out as a pair that joins: same channel, and b begins at index 2 where a ends.
// Each case spoils one thing, so its message can come from that alone.
TEST_P(Refusals, MakeAndChangeNothing) {
  TempDir dir;
  recordings::Recording a, b;
  a.channels = {recordings::channel(1, vqr_code::f4, 0, {1, 2}, "X", "V")};
  b.start = "1 jan 2000 0:0:2";
  b.channels = {recordings::channel(1, vqr_code::f4, 0, {3, 4}, "X", "V")};
  // a is written before prepare runs, because one case makes a link to its sample file.
  ASSERT_TRUE(recordings::write(dir / "a", a));
  GetParam().prepare(dir, b);
  // A b written by prepare must not be written again: that would bring back a sample file it
  // deleted or shortened.
  if (!testing_support::fileExists(dir / "b.vqr")) {
    ASSERT_TRUE(recordings::write(dir / "b", b));
  }
  refusal_checks::expectRefused(dir, VQRCAT_PATH, "vqrcat", GetParam().args, GetParam().message);
}

using Recording = recordings::Recording;

INSTANTIATE_TEST_SUITE_P(
    Inputs, Refusals,
    ::testing::Values(
        RefusalCase{"missing",
                    [](const TempDir&, Recording&) {},
                    {"a", "gone", "out"},
                    "gone.vqr: its header file cannot be opened (missing, unreadable or not a "
                    "regular file)"},
        RefusalCase{"another sampling",
                    [](const TempDir&, Recording& b) { b.samplingUs = 2000000; },
                    {"a", "b", "out"},
                    "b: its sampling (2s) is not that of a (1s)"},
        RefusalCase{"off the grid",
                    [](const TempDir&, Recording& b) { b.start = "1 jan 2000 0:0:2.5"; },
                    {"a", "b", "out"},
                    "b: it starts off the grid of a (01.01.2000 00:00:02.500000 is no whole "
                    "number of samplings from 01.01.2000 00:00:00.000000)"},
        RefusalCase{"a channel missing",
                    [](const TempDir&, Recording& b) { b.channels[0].number = 2; },
                    {"a", "b", "out"},
                    "b: it has no channel 1, which a has"},
        RefusalCase{"a channel more",
                    [](const TempDir&, Recording& b) {
                      b.channels.push_back(recordings::channel(4, vqr_code::f4, 0, {1}));
                    },
                    {"a", "b", "out"},
                    "b: its channel 4 is not in a"},
        RefusalCase{"another unit",
                    [](const TempDir&, Recording& b) { b.channels[0].unit = "mV"; },
                    {"a", "b", "out", "--code", "f4"},
                    "b: channel 1: its unit (mV) is not that of a (V)"},
        RefusalCase{"another calibration",
                    [](const TempDir&, Recording& b) { b.channels[0].sensitivity = 2; },
                    {"a", "b", "out"},
                    "b: channel 1: its sensitivity (2) is not that of a (1); --code f4 joins "
                    "them as floats"},
        RefusalCase{"channels that share a number",
                    [](const TempDir& dir, Recording&) {
                      using data_files::key;
                      // The header is put together by hand to give two sections the number 1. No
                      // sample files are made for it, and the refusal is still about the number.
                      writeFile(dir / "b.vqr",
                                data_files::header(key("file", "b"),
                                                   {key("channel", 1) + key("code", "f4"),
                                                    key("channel", 1) + key("code", "f4")}));
                    },
                    {"a", "b", "out"},
                    "b: channels share the number 1"},
        RefusalCase{"overlapping",
                    [](const TempDir&, Recording& b) { b.start = "1 jan 2000 0:0:1"; },
                    {"b", "a", "out"},
                    "a and b overlap; --overlap later lets the later one win"},
        // In time order a, c, b: b overlaps a past c, which stores nothing and ends where
        // it starts, before b starts.
        RefusalCase{"overlapping past an empty input",
                    [](const TempDir& dir, Recording& b) {
                      // b now covers indices 1 and 2 and meets a at 1. It starts together with c,
                      // so only the argument order, c before b, sets c between a and b; a check of
                      // neighbours alone would not compare a with b.
                      b.start = "1 jan 2000 0:0:1";
                      Recording c;
                      c.start = "1 jan 2000 0:0:1";
                      c.channels = {recordings::channel(1, vqr_code::f4, 0, {}, "X", "V")};
                      ASSERT_TRUE(recordings::write(dir / "c", c));
                    },
                    {"c", "b", "a", "out"},
                    "a and b overlap; --overlap later lets the later one win"},
        RefusalCase{"a sample file missing",
                    [](const TempDir& dir, Recording& b) {
                      // b has to be on disk before its sample file can be removed; the header
                      // stays, so the test does not write b anew.
                      ASSERT_TRUE(recordings::write(dir / "b", b));
                      ::unlink((dir / "b.1").c_str());
                    },
                    {"a", "b", "out"},
                    "b: channel 1: its sample file b.1 is missing"},
        // Refused as vqr2sec and vqrdump refuse it, although its stretch lies wholly
        // before its grid and nothing of it is joined.
        RefusalCase{"a short sample file before the grid",
                    [](const TempDir& dir, Recording& b) {
                      // Two samples from offset -2 cover indices -2 and -1, both before the grid's
                      // first index 0.
                      b.channels[0].offset = -2;
                      ASSERT_TRUE(recordings::write(dir / "b", b));
                      // Four bytes are one f4 sample, where the header promises two, or 8 bytes.
                      testing_support::writeFile(dir / "b.1", "1234");
                    },
                    {"a", "b", "out"},
                    "b: channel 1: its sample file b.1 is shorter than its header says"},
        RefusalCase{"the output over an input",
                    [](const TempDir&, Recording&) {},
                    {"a", "b", "b"},
                    "The output would overwrite a file of an input : b.vqr"},
        // The output's lock is checked too.
        RefusalCase{"an input's sample file under the output's lock name",
                    [](const TempDir& dir, Recording&) {
                      // A hard link gives a.1 a second name. The two paths differ, so comparing
                      // names would miss the clash; it shows only when the files themselves are
                      // compared.
                      ASSERT_EQ(::link((dir / "a.1").c_str(), (dir / "out.vqr.lock").c_str()), 0);
                    },
                    {"a", "b", "out"},
                    "The output would overwrite a file of an input : out.vqr.lock"}));

}  // namespace
