// One channel read on several threads: --stats, --gaps and --plot give, bit for bit, what
// one thread reading the blocks in order gives, whatever the number of threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "datafile/vqr.h"
#include "support/test_support.h"
#include "vqrdump/dump_fixture.h"
#include "vqrdump/envelope.h"
#include "vqrdump/gaps.h"
#include "vqrdump/plot.h"
#include "vqrdump/sample_blocks.h"
#include "vqrdump/stats.h"

namespace {

using testing_support::TempDir;
using testing_support::writeFile;

// Nine read blocks and a part: values of very different sizes (a sum that loses digits
// without its compensation), zeros of both signs, single undefined samples and undefined
// runs across the blocks' borders, starting at grid index 100.
constexpr int offset = 100;
constexpr int length = 9 * vqrdump::blockRows + 12345;

std::vector<float> samples(bool minusInfinity) {
  std::mt19937 random(32);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  std::vector<float> v(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i) {
    float x = 1000.0f + noise(random);
    if (i % 1009 == 0) x = 3.0e7f * noise(random);
    if (i % 4099 == 0) x = (i / 4099) % 2 == 0 ? 0.0f : -0.0f;
    if (random() % 37 == 0) x = dump_test::undefinedFloat();
    v[static_cast<std::size_t>(i)] = x;
  }
  for (int border = 1; border < 9; border += 3)  // runs across borders
    for (int i = border * vqrdump::blockRows - 700; i < border * vqrdump::blockRows + 300; ++i)
      v[static_cast<std::size_t>(i)] = dump_test::undefinedFloat();
  if (minusInfinity) v[static_cast<std::size_t>(5 * vqrdump::blockRows + 17)] = -INFINITY;
  return v;
}

void writeChannel(const TempDir& dir, bool minusInfinity = false) {
  writeFile(dir / "s.vqr", dump_test::header("s", "01.01.2000 00:00:00", "1s",
                                             {{1, "f4", offset, length, "x", "V"}}));
  writeFile(dir / "s.1", dump_test::f4(samples(minusInfinity)));
}

std::uint64_t bitsOf(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// Everything --stats shows of a channel, each double by its bits.
std::vector<std::uint64_t> statsOf(const std::string& path, const cli::Rows& rows, int threads) {
  ivqr file(path);
  vqrdump::ChannelStats stats;
  EXPECT_TRUE(vqrdump::channelStats(*file.Chan(0), rows, stats, threads));
  return {static_cast<std::uint64_t>(stats.count()),
          bitsOf(stats.minimum()),
          bitsOf(stats.maximum()),
          bitsOf(stats.mean()),
          bitsOf(stats.standardDeviation()),
          static_cast<std::uint64_t>(stats.firstRow()),
          static_cast<std::uint64_t>(stats.lastRow())};
}

std::vector<std::pair<int, int>> gapsOf(const std::string& path, const cli::Rows& rows, int threads,
                                        bool& read) {
  ivqr file(path);
  std::vector<std::pair<int, int>> gaps;
  read = vqrdump::channelGaps(
      *file.Chan(0), rows, [&](int first, int last) { gaps.emplace_back(first, last); }, threads);
  return gaps;
}

std::vector<std::uint64_t> envelopeOf(const std::string& path, const cli::Rows& rows, int width,
                                      int threads) {
  ivqr file(path);
  vqrdump::Envelope envelope(width, rows.count());
  EXPECT_TRUE(vqrdump::channelEnvelope(*file.Chan(0), rows, threads, envelope));
  std::vector<std::uint64_t> bits;
  for (int c = 0; c < envelope.columns(); ++c) {
    bits.push_back(bitsOf(envelope.column(c).min));
    bits.push_back(bitsOf(envelope.column(c).max));
  }
  return bits;
}

// Whole rows, rows from inside a block to inside another, rows before and after the
// stretch, one block's rows only.
const std::vector<cli::Rows> rowRanges = {
    {0, offset + length + 50},
    {offset + 1234, offset + 7 * vqrdump::blockRows + 99},
    {offset + 3 * vqrdump::blockRows, offset + 3 * vqrdump::blockRows + 5000},
};

class SplitChannel : public ::testing::TestWithParam<int> {};

TEST_P(SplitChannel, StatisticsOfOneThread) {
  TempDir dir;
  for (const bool minusInfinity : {false, true}) {
    writeChannel(dir, minusInfinity);
    for (const cli::Rows& rows : rowRanges)
      EXPECT_EQ(statsOf(dir / "s", rows, GetParam()), statsOf(dir / "s", rows, 1))
          << "rows " << rows.first << " to " << rows.end << ", minus infinity " << minusInfinity;
  }
}

TEST_P(SplitChannel, GapsOfOneThread) {
  TempDir dir;
  writeChannel(dir);
  for (const cli::Rows& rows : rowRanges) {
    bool split = false, one = false;
    const auto gaps = gapsOf(dir / "s", rows, GetParam(), split);
    EXPECT_EQ(gaps, gapsOf(dir / "s", rows, 1, one)) << rows.first << " to " << rows.end;
    EXPECT_TRUE(split && one);
    EXPECT_GT(gaps.size(), 100u);
  }
}

TEST_P(SplitChannel, EnvelopeOfOneThread) {
  TempDir dir;
  writeChannel(dir);
  for (const cli::Rows& rows : rowRanges)
    for (const int width : {1000, 7, 1 << 17})  // a column over blocks, many in a block
      EXPECT_EQ(envelopeOf(dir / "s", rows, width, GetParam()),
                envelopeOf(dir / "s", rows, width, 1))
          << "rows " << rows.first << " to " << rows.end << ", width " << width;
}

// A sample file shorter than its header says: the gaps handed on before the block that
// cannot be read are those of one thread, and the read fails as it does on one.
TEST_P(SplitChannel, ReadFailureAtTheSameBlock) {
  TempDir dir;
  writeChannel(dir);
  const std::string bytes = dump_test::f4(samples(false));
  writeFile(dir / "s.1", bytes.substr(0, 6u * vqrdump::blockRows * 4 + 4000));
  const cli::Rows rows{0, offset + length};
  bool split = true, one = true;
  const auto gaps = gapsOf(dir / "s", rows, GetParam(), split);
  EXPECT_EQ(gaps, gapsOf(dir / "s", rows, 1, one));
  EXPECT_FALSE(split);
  EXPECT_FALSE(one);
  ivqr file(dir / "s");
  vqrdump::ChannelStats stats;
  EXPECT_FALSE(vqrdump::channelStats(*file.Chan(0), rows, stats, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Threads, SplitChannel, ::testing::Values(2, 3, 4, 7, 8),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "_threads";
                         });

// The program on every CPU and on the first one only prints the same, digit for digit.
TEST(SplitChannelProgram, AllCpusAsOne) {
  TempDir dir;
  writeChannel(dir);
  const std::vector<std::vector<std::string>> modes = {
      {"s", "--stats", "--exact"},
      {"s", "--stats", "--json"},
      {"s", "--gaps", "--json"},
      {"s", "--plot", "-"},
  };
  for (const auto& args : modes) {
    const testing_support::RunResult all = dump_test::vqrdump(dir, args);
    testing_support::RunResult first;
    {
      testing_support::FirstCpuOnly one;
      ASSERT_TRUE(one.ok());
      first = dump_test::vqrdump(dir, args);
    }
    ASSERT_EQ(all.exitCode, 0) << all.err;
    EXPECT_EQ(all.out, first.out) << args[1];
    EXPECT_EQ(all.err, first.err) << args[1];
  }
}

}  // namespace
