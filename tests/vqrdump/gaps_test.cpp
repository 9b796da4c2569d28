// vqrdump --gaps: the stretches of each channel without data, against a plain computation.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "datafile/vqr.h"
#include "support/test_support.h"
#include "vqrdump/dump_fixture.h"
#include "vqrdump/json_reader.h"

namespace {

using dump_test::vqrdump;
using testing_support::TempDir;
using testing_support::writeFile;

// Runs vqrdump --gaps and checks its output in two ways: as fixed tables for the small recording,
// and as JSON for random recordings against plainGaps(). That function reads the whole range into
// memory through ivqr and collects the undefined runs in one pass, so it has no block seams to get
// wrong. Both sides give a gap as its first and last row, counted from the start of the recording
// and not of the range. The random test compares the gap lists first, then the counts and sums
// that vqrdump derives from them.
TEST(Gaps, RecordingTables) {
  TempDir dir;
  dump_test::writeRecording(dir, "rec");
  auto result = vqrdump(dir, {"rec", "--gaps", "--time", "native"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "file       rec.vqr\n"
            "rows       0..2 (3)\n"
            "from       01.01.2000 00:00:00.000000\n"
            "to         01.01.2000 00:00:20.000000\n"
            "min gap    1\n"
            "\n"
            "number  name  first                       last                        samples\n"
            "1       X     01.01.2000 00:00:20.000000  01.01.2000 00:00:20.000000  1\n"
            "2       T     01.01.2000 00:00:00.000000  01.01.2000 00:00:00.000000  1\n"
            "3       -     01.01.2000 00:00:00.000000  01.01.2000 00:00:20.000000  3\n"
            "\n"
            "number  name  gaps  samples\n"
            "1       X     1     1\n"
            "2       T     1     1\n"
            "3       -     1     3\n");
  // Channel 1 lacks only row 2, too short for a shortest gap of 2, and channel 2 lacks only row 0,
  // which is before the range. Channel 3 keeps rows 1 and 2, at 946684800 + 10 and + 20 seconds.
  auto epoch = vqrdump(dir, {"rec", "--gaps", "--time", "epoch", "--min-gap", "2", "--from", "1"});
  EXPECT_EQ(epoch.exitCode, 0) << epoch.err;
  // The comparison starts at the first blank line, so the summary above the tables is not checked
  // here.
  EXPECT_EQ(epoch.out.substr(epoch.out.find("\n\n")),
            "\n\n"
            "number  name  first             last              samples\n"
            "3       -     946684810.000000  946684820.000000  2\n"
            "\n"
            "number  name  gaps  samples\n"
            "1       X     0     0\n"
            "2       T     0     0\n"
            "3       -     1     2\n");
}

// Both ends belong to the gap, so it holds last - first + 1 rows, and a single undefined row has
// first == last.
struct Gap {
  int first, last;
  bool operator==(const Gap& other) const { return first == other.first && last == other.last; }
};

// The plain computation: every row of the range read at once through the library, each
// undefined run a gap.
std::vector<Gap> plainGaps(const std::string& path, int number, int from, int to, int minGap) {
  ivqr file(path);
  std::vector<double> values(static_cast<std::size_t>(to - from + 1));
  file.read(number, static_cast<int>(values.size()), values.data(), from);
  std::vector<Gap> gaps;
  for (std::size_t i = 0; i < values.size();) {
    if (UNDEF::isValid(values[i])) {
      ++i;
      continue;
    }
    // Stretches j to the last undefined row of the run that starts at i. With from = 100 and
    // values 4 to 6 undefined, i is 4 and j ends at 6: three rows, stored as 104 to 106, and the
    // scan goes on at 7.
    std::size_t j = i;
    while (j + 1 < values.size() && !UNDEF::isValid(values[j + 1])) ++j;
    if (static_cast<int>(j - i + 1) >= minGap)
      gaps.push_back({from + static_cast<int>(i), from + static_cast<int>(j)});
    i = j + 1;
  }
  return gaps;
}

// Random recordings across the read blocks: channels with unstored ends, undefined runs
// of random lengths (some across a block's seam), isolated markers, a channel without
// data and one without a gap, over random ranges and shortest gaps.
TEST(Gaps, AgainstThePlainComputation) {
  // The fixed seed and the plain remainders, in place of library distributions, give the same
  // recordings on every run. An added or removed draw changes all that follow it.
  std::mt19937 random(23);
  for (int round = 0; round < 4; ++round) {
    const int length = 140000 + static_cast<int>(random() % 10000);
    TempDir dir;
    std::vector<dump_test::Channel> channels;
    // Makes n raw samples. One step in about `every` starts an undefined run of 1 to 3000 samples,
    // the others add one valid sample. Two runs can follow each other directly and then form one
    // longer gap.
    const auto runs = [&](int n, int every) {
      std::vector<std::uint16_t> raw;
      while (static_cast<int>(raw.size()) < n) {
        const bool gap = random() % static_cast<unsigned>(every) == 0;
        const int run = gap ? 1 + static_cast<int>(random() % 3000) : 1;
        // The second condition cuts the last run at n, so the file holds exactly as many samples
        // as the header states. Valid values stay at 65534 or below and so never equal the marker
        // 0xFFFF.
        for (int k = 0; k < run && static_cast<int>(raw.size()) < n; ++k)
          raw.push_back(gap ? 0xFFFF : static_cast<std::uint16_t>(random() % 65535));
      }
      return raw;
    };
    // The offset stays below 70000 and the length is at least 140000, so the divisor in the next
    // line is never zero. The stretch also ends before the last row, which leaves an unstored end.
    const int offset = static_cast<int>(random() % 70000);
    const int stored = static_cast<int>(random() % static_cast<unsigned>(length - offset));
    channels.push_back({1, "u2", offset, stored, "a", ""});
    channels.push_back({2, "u2", 0, length, "b", ""});
    channels.push_back({3, "u2", 0, 0, "c", ""});
    channels.push_back({4, "u2", 0, length, "d", ""});
    writeFile(dir / "r.vqr", dump_test::header("r", "01.01.2000 00:00:00", "1s", channels));
    writeFile(dir / "r.1", dump_test::u2(runs(stored, 500)));
    writeFile(dir / "r.2", dump_test::u2(runs(length, 40)));
    writeFile(dir / "r.4",
              dump_test::u2(std::vector<std::uint16_t>(static_cast<std::size_t>(length), 7)));
    // At most 999 rows are cut from each end, so the range stays far longer than any shortest gap
    // drawn below.
    const int from = static_cast<int>(random() % 1000);
    const int to = length - 1 - static_cast<int>(random() % 1000);
    // Round 0 takes a shortest gap of 1, so that even isolated markers must be reported; later
    // rounds draw 1 to 50.
    const int minGap = round == 0 ? 1 : 1 + static_cast<int>(random() % 50);
    auto result = vqrdump(dir, {"r", "--gaps", "--json", "--from", std::to_string(from), "--to",
                                std::to_string(to), "--min-gap", std::to_string(minGap)});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const json_test::Value doc = json_test::parse(result.out);
    EXPECT_EQ(doc["min_gap"].numberValue, minGap);
    ASSERT_EQ(doc["channels"].items.size(), 4u);
    for (int number = 1; number <= 4; ++number) {
      const std::vector<Gap> expected = plainGaps(dir / "r", number, from, to, minGap);
      const json_test::Value& c = doc["channels"][static_cast<std::size_t>(number - 1)];
      std::vector<Gap> got;
      long long samples = 0;
      for (const json_test::Value& g : c["gaps"].items) {
        got.push_back({static_cast<int>(g["first_index"].numberValue),
                       static_cast<int>(g["last_index"].numberValue)});
        EXPECT_EQ(g["samples"].numberValue, got.back().last - got.back().first + 1);
        samples += got.back().last - got.back().first + 1;
      }
      EXPECT_EQ(got, expected) << "round " << round << " channel " << number;
      EXPECT_EQ(c["gap_count"].numberValue, static_cast<double>(expected.size()));
      EXPECT_EQ(c["samples"].numberValue, samples);
    }
    // The whole range is one gap here, since channel 3 stores nothing; channel 4 holds the valid
    // value 7 throughout.
    EXPECT_EQ(doc["channels"][2]["gap_count"].numberValue, 1);  // no data at all
    EXPECT_EQ(doc["channels"][3]["gap_count"].numberValue, 0);
  }
}

}  // namespace
