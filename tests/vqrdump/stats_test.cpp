// vqrdump --stats: per channel count, minimum, maximum, mean, standard deviation, first and
// last instants.
#include "vqrdump/stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/vqr.h"
#include "support/test_support.h"
#include "vqrdump/dump_fixture.h"
#include "vqrdump/json_reader.h"
#include "vqrdump/options.h"
#include "vqrdump/stats_report.h"

namespace {

using dump_test::vqrdump;
using testing_support::TempDir;
using testing_support::writeFile;

TEST(Stats, RecordingTable) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  auto result = vqrdump(dir, {"rec", "--stats", "--time", "native"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "file       rec.vqr\n"
            "rows       0..2 (3)\n"
            "from       01.01.2000 00:00:00.000000\n"
            "to         01.01.2000 00:00:20.000000\n"
            "\n"
            "number  name  unit  count  min   max    mean   std                 first"
            "                       last\n"
            "1       X     nT    2      12.5  13     12.75  0.3535533905932738  "
            "01.01.2000 00:00:00.000000  01.01.2000 00:00:10.000000\n"
            "2       T     degC  2      -3.5  21.75  9.125  17.854446224960324  "
            "01.01.2000 00:00:10.000000  01.01.2000 00:00:20.000000\n"
            "3       -     -     0      -     -      -      -                   -"
            "                           -\n");
}

TEST(Stats, NoRowsChosen) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  auto result = vqrdump(dir, {"rec", "--stats", "--from", "3", "--channels", "T", "--time=iso"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "file       rec.vqr\n"
            "rows       none\n"
            "from       none\n"
            "to         none\n"
            "\n"
            "number  name  unit  count  min  max  mean  std  first  last\n"
            "2       T     degC  0      -    -    -     -    -      -\n");
}

// The plain computation: every sample read at once through the library.
struct Plain {
  long long count = 0;
  double min = 0, max = 0, sum = 0;
  int first = -1, last = -1;
  double std = 0;  // the sample standard deviation, from the mean in a second pass
};

// The sample standard deviation of the defined values, in two passes in long double.
double plainDeviation(const std::vector<double>& values) {
  long double sum = 0, squares = 0;
  long long n = 0;
  for (double v : values)
    if (UNDEF::isValid(v)) sum += v, ++n;
  const long double mean = sum / n;
  for (double v : values)
    if (UNDEF::isValid(v)) squares += (v - mean) * (v - mean);
  return static_cast<double>(std::sqrt(squares / (n - 1)));
}

Plain plainStats(const std::string& path, int number, int from, int to) {
  ivqr file(path);
  std::vector<double> values(static_cast<std::size_t>(to - from + 1));
  file.read(number, static_cast<int>(values.size()), values.data(), from);
  Plain p;
  for (int i = 0; i < static_cast<int>(values.size()); ++i) {
    const double value = values[static_cast<std::size_t>(i)];
    if (!UNDEF::isValid(value)) continue;
    if (p.count == 0) p.min = p.max = value, p.first = from + i;
    p.min = std::min(p.min, value);
    p.max = std::max(p.max, value);
    p.sum += value;
    p.last = from + i;
    ++p.count;
  }
  p.std = plainDeviation(values);
  return p;
}

// Random samples with undefined stretches and markers, across the read blocks, over a
// chosen range: the JSON statistics against the plain computation.
TEST(Stats, AgainstThePlainComputation) {
  const int length = 150000;
  std::mt19937 random(15);
  std::vector<std::uint16_t> a, b;
  for (int i = 0; i < length; ++i)
    a.push_back(random() % 50 == 0 ? 0xFFFF : static_cast<std::uint16_t>(random() % 65535));
  for (int i = 0; i < length - 1000; ++i)
    b.push_back(i < 70000 ? 0xFFFF : static_cast<std::uint16_t>(random() % 65535));
  TempDir dir;
  writeFile(dir / "r.vqr", dump_test::header("r", "01.01.2000 00:00:00", "1s",
                                             {{1, "u2", 0, length, "a", "V", " scale{0.001}\n"},
                                              {2, "u2", 1000, length - 1000, "b", "A"}}));
  writeFile(dir / "r.1", dump_test::u2(a));
  writeFile(dir / "r.2", dump_test::u2(b));
  const int from = 333, to = 140000;
  auto result = vqrdump(dir, {"r", "--stats", "--json", "--exact", "--time", "epoch", "--from",
                              std::to_string(from), "--to", std::to_string(to)});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const json_test::Value doc = json_test::parse(result.out);
  EXPECT_EQ(doc["rows"].numberValue, to - from + 1);
  EXPECT_EQ(doc["from_index"].numberValue, from);
  EXPECT_EQ(doc["to_index"].numberValue, to);
  ASSERT_EQ(doc["channels"].items.size(), 2u);
  for (int number : {1, 2}) {
    const Plain p = plainStats(dir / "r", number, from, to);
    const json_test::Value& s = doc["channels"][static_cast<std::size_t>(number - 1)];
    EXPECT_EQ(s["number"].numberValue, number);
    EXPECT_EQ(s["count"].numberValue, p.count);
    EXPECT_EQ(s["min"].numberValue, p.min);
    EXPECT_EQ(s["max"].numberValue, p.max);
    const double mean = p.sum / static_cast<double>(p.count);
    EXPECT_NEAR(s["mean"].numberValue, mean, 1e-9 * std::abs(mean));
    EXPECT_NEAR(s["std"].numberValue, p.std, 1e-12 * p.std);
    // One second per row from 2000-01-01 00:00:00 = 946684800 s after 1970.
    EXPECT_EQ(s["first"].numberText, std::to_string(946684800 + p.first) + ".000000");
    EXPECT_EQ(s["last"].numberText, std::to_string(946684800 + p.last) + ".000000");
  }
}

// The minimum and maximum are stored samples, shown with their digits as CSV shows them
// (--exact: the calibrated doubles); the mean is no sample and keeps its double's digits.
TEST(Stats, ExtremesWithTheDigitsOfTheirSamples) {
  TempDir dir;
  writeFile(dir / "d.vqr", dump_test::header("d", "01.01.2000 00:00:00", "1s",
                                             {{1, "u2", 0, 3, "u", "", " scale{0.01}\n"}}));
  writeFile(dir / "d.1", dump_test::u2({32767 + 785, 32767 + 15642, 32767 + 100}));
  auto table = vqrdump(dir, {"d", "--stats"});
  ASSERT_EQ(table.exitCode, 0) << table.err;
  EXPECT_NE(table.out.find("3      1    156.42  55.09  "), std::string::npos) << table.out;
  for (const bool exact : {false, true}) {
    auto result = vqrdump(dir, exact ? std::vector<std::string>{"d", "--stats", "--json", "--exact"}
                                     : std::vector<std::string>{"d", "--stats", "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const json_test::Value doc = json_test::parse(result.out);
    const json_test::Value& c = doc["channels"][0];
    EXPECT_EQ(c["min"].numberText, "1");
    EXPECT_EQ(c["max"].numberText, exact ? "156.42000000000002" : "156.42");
    EXPECT_EQ(c["mean"].numberText, "55.09");
  }
}

// JSON has no NaN or infinity: a float channel storing minus infinity gives a null minimum
// and mean; a channel without defined samples gives nulls and a count of 0.
TEST(Stats, JsonNullsWhereNumbersAreMissing) {
  TempDir dir;
  writeFile(dir / "f.vqr", dump_test::header("f", "01.01.2000 00:00:00", "1s",
                                             {{1, "f4", 0, 3, "f", ""}, {2, "f4", 0, 0, "", ""}}));
  writeFile(dir / "f.1", dump_test::f4({1.5f, -std::numeric_limits<float>::infinity(), 2.5f}));
  auto result = vqrdump(dir, {"f", "--stats", "--json"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const json_test::Value doc = json_test::parse(result.out);
  const json_test::Value& f = doc["channels"][0];
  EXPECT_EQ(f["count"].numberValue, 3);
  EXPECT_TRUE(f["min"].isNull());
  EXPECT_EQ(f["max"].numberValue, 2.5);
  EXPECT_TRUE(f["mean"].isNull());
  EXPECT_TRUE(f["std"].isNull());
  EXPECT_EQ(f["first"].utf8(), "2000-01-01T00:00:00");
  const json_test::Value& empty = doc["channels"][1];
  EXPECT_EQ(empty["count"].numberValue, 0);
  for (const char* key : {"min", "max", "mean", "std", "first", "last"})
    EXPECT_TRUE(empty[key].isNull()) << key;
  EXPECT_EQ(empty["name"].utf8(), "");
}

// The compensated sum keeps what a plain double sum loses: 1e16 + 1 - 1e16 is 0 in double.
TEST(ChannelStats, MeanKeepsSmallTerms) {
  const double values[] = {1e16, 1.0, -1e16, 2.0};
  vqrdump::ChannelStats stats;
  stats.add(values, 4, 10);
  EXPECT_EQ(stats.count(), 4);
  EXPECT_EQ(stats.mean(), 0.75);
  EXPECT_EQ(stats.firstRow(), 10);
  EXPECT_EQ(stats.lastRow(), 13);
}

TEST(ChannelStats, UndefinedValuesPassedOver) {
  const double undefined = UNDEF::Undef;
  const double values[] = {undefined, 4.0, undefined, -2.0, undefined};
  vqrdump::ChannelStats stats;
  stats.add(values, 5, 0);
  stats.add(values, 1, 5);
  EXPECT_EQ(stats.count(), 2);
  EXPECT_EQ(stats.minimum(), -2.0);
  EXPECT_EQ(stats.maximum(), 4.0);
  EXPECT_EQ(stats.mean(), 1.0);
  EXPECT_EQ(stats.firstRow(), 1);
  EXPECT_EQ(stats.lastRow(), 3);
}

}  // namespace

namespace {

// Values far from zero that differ little (a mean 3.5e9 times the deviation): the sum
// of squares minus the squared sum would cancel every digit and more, Welford's merged
// blocks keep all but what the values' own rounding (about 1e-7 of the deviation per
// value) allows. Blocks of every size around the vector lanes give the statistics of
// the plain two passes.
TEST(ChannelStats, StandardDeviationOfCloseValuesInAnyBlocks) {
  std::mt19937 random(7);
  std::vector<double> values;
  for (int i = 0; i < 5000; ++i)
    values.push_back(i % 97 == 0 ? static_cast<double>(UNDEF::Undef)
                                 : 1e9 + static_cast<double>(random() % 1000) * 1e-3);
  const double expected = plainDeviation(values);
  for (const int block : {1, 3, 7, 8, 9, 64, 1000, 5000}) {
    vqrdump::ChannelStats stats;
    for (int first = 0; first < static_cast<int>(values.size()); first += block)
      stats.add(values.data() + first, std::min(block, static_cast<int>(values.size()) - first),
                first);
    EXPECT_NEAR(stats.standardDeviation(), expected, 1e-6 * expected) << "blocks of " << block;
    EXPECT_EQ(stats.count(), 5000 - 52);
    EXPECT_EQ(stats.firstRow(), 1);
    EXPECT_EQ(stats.lastRow(), 4999);
  }
}

// n - 1 needs two samples; minus infinity leaves no finite deviation.
TEST(ChannelStats, NoStandardDeviationWithoutTwoFiniteSamples) {
  const double one[] = {static_cast<double>(UNDEF::Undef), 5.0};
  vqrdump::ChannelStats single;
  single.add(one, 2, 0);
  EXPECT_EQ(single.count(), 1);
  EXPECT_TRUE(std::isnan(single.standardDeviation()));
  const double withInfinity[] = {1.0, -std::numeric_limits<double>::infinity(), 3.0};
  vqrdump::ChannelStats infinite;
  infinite.add(withInfinity, 3, 0);
  EXPECT_TRUE(std::isnan(infinite.standardDeviation()));
  EXPECT_EQ(infinite.minimum(), -std::numeric_limits<double>::infinity());
  const double two[] = {1.0, 3.0};
  vqrdump::ChannelStats pair;
  pair.add(two, 1, 0);
  pair.add(two + 1, 1, 1);
  EXPECT_EQ(pair.standardDeviation(), std::sqrt(2.0));
}

}  // namespace

namespace {

// Many channels read on several threads, some chosen twice and out of header order: each
// gets the statistics of its own samples, in the order chosen.
TEST(Stats, ManyChannelsInTheOrderChosen) {
  const int length = 70000, channels = 12;
  std::mt19937 random(3);
  TempDir dir;
  std::vector<dump_test::Channel> described;
  for (int number = 1; number <= channels; ++number) {
    described.push_back({number, "u2", 0, length, "c" + std::to_string(number), ""});
    std::vector<std::uint16_t> raw;
    const unsigned spread = 100u * static_cast<unsigned>(number);
    for (int i = 0; i < length; ++i)
      raw.push_back(static_cast<std::uint16_t>(random() % 20 == 0 ? 0xFFFF : random() % spread));
    writeFile(dir / ("m." + std::to_string(number)), dump_test::u2(raw));
  }
  writeFile(dir / "m.vqr", dump_test::header("m", "01.01.2000 00:00:00", "1s", described));
  const std::vector<int> chosen{5, 1, 5, 12, 3, 1, 8, 2, 9, 10, 11, 4, 6, 7};
  std::string list;
  for (int number : chosen) list += (list.empty() ? "" : ",") + std::to_string(number);
  auto result = vqrdump(dir, {"m", "--stats", "--json", "--exact", "--channels", list});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const json_test::Value doc = json_test::parse(result.out);
  ASSERT_EQ(doc["channels"].items.size(), chosen.size());
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const Plain p = plainStats(dir / "m", chosen[i], 0, length - 1);
    const json_test::Value& s = doc["channels"][i];
    EXPECT_EQ(s["number"].numberValue, chosen[i]);
    EXPECT_EQ(s["count"].numberValue, p.count) << i;
    EXPECT_EQ(s["min"].numberValue, p.min) << i;
    EXPECT_EQ(s["max"].numberValue, p.max) << i;
    EXPECT_NEAR(s["std"].numberValue, p.std, 1e-12 * p.std) << i;
  }
}

// Of several channels that cannot be read, the one chosen first is named, as a run that
// reads them one after the other would name it, and nothing is written.
TEST(Stats, TheFirstChosenChannelThatCannotBeRead) {
  TempDir dir;
  std::vector<dump_test::Channel> described;
  for (int number = 1; number <= 8; ++number)
    described.push_back({number, number % 3 == 0 ? "txt" : "u2", 0, 2, "", ""});
  writeFile(dir / "t.vqr", dump_test::header("t", "01.01.2000 00:00:00", "1s", described));
  for (int number = 1; number <= 8; ++number)
    writeFile(dir / ("t." + std::to_string(number)), dump_test::u2({1, 2}));
  ivqr file(dir / "t");
  ASSERT_EQ(file.Status(), 0);
  vqrdump::Options options;
  options.mode = vqrdump::Mode::stats;
  std::ostringstream out;
  // List indices: 5 is channel 6 (txt), 2 is channel 3 (txt).
  EXPECT_EQ(vqrdump::writeStats(file, {0, 1, 5, 7, 2, 4}, cli::Rows{0, 2}, options, out), 5);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
