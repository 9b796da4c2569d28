/*
 * Checks the re-gridding of a channel to one sample per second, mostly by comparing the bytes of
 * the written sample file with a simpler reference: an in-memory model or a file built with one
 * rewrite per sample. Samples pass from a source (a buffer, a channel of a file, or a stub that
 * fails) through ChannelRegrid::run into an f4 channel of an output vqr. The output length is
 * worked out beforehand and handed to run. The output is closed before its file is compared. Other
 * tests cover empty input and the results for failed reads and writes.
 */
#include "tool/regrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "datafile/grid.h"
#include "datafile/vqr.h"
#include "support/case_names.h"
#include "support/regrid_model.h"
#include "support/test_support.h"
#include "vqr2sec_fixture.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::readFile;
using testing_support::TempDir;
using vqr2sec_test::floatSamples;
using vqr2sec_test::undefined;

// Samplings here are in microseconds, the unit given to DT::time.
constexpr long long oneSecond = 1000000;

// The output as the plain model builds it.
std::vector<float> model(const std::vector<float>& input, long long sampling, int outLength) {
  return regrid_model::oneSecond(input, sampling, outLength, undefined);
}

struct ChunkCase {
  long long sampling;
  std::vector<float> input;
  std::size_t chunk;      // output samples per write
  std::size_t readBlock;  // input samples per read
  auto fields() const { return std::tie(sampling, input, chunk, readBlock); }
};

class WriteOneSecond : public ::testing::TestWithParam<ChunkCase> {};

// Any chunk size and read block gives the bytes of the plain model, samples on chunk
// and block borders included.
TEST_P(WriteOneSecond, SameBytesAsThePlainModel) {
  const ChunkCase& c = GetParam();
  TempDir dir;
  int outLength = 0;
  // The length runs up to the second of the last sample: 3 samples at 10 s lie at seconds 0, 10
  // and 20, which makes 21 output samples.
  ASSERT_TRUE(
      vqr_grid::oneSecondLength(static_cast<int>(c.input.size()), DT::time(c.sampling), outLength));
  std::vector<double> samples(c.input.begin(), c.input.end());
  // The first size is in bytes, 4 for each f4 output sample; the second is a count of input
  // samples.
  ChannelRegrid regrid(c.chunk * 4, c.readBlock);
  std::atomic<long long> written{0};
  {
    vqr output;
    output.create(dir / "out");
    chan* target = output.add(1, vqr_code::f4, 0);
    ASSERT_NE(target, nullptr);
    BufferSource source(samples);
    EXPECT_EQ(regrid.run(source, static_cast<int>(samples.size()), DT::time(c.sampling), *target,
                         outLength, &written),
              RegridResult::done);
    EXPECT_TRUE(output.close(vqr_header::text));
  }
  // The counter counts output seconds, the undefined ones between the samples included, not input
  // samples.
  EXPECT_EQ(written.load(), outLength);
  EXPECT_EQ(testing_support::readFile(dir / "out.1"),
            floatSamples(model(c.input, c.sampling, outLength)));
}

// With 21 output seconds, chunks of 10 leave one sample over, 21 fits exactly and 64 is never
// filled. Below one second several samples share a second and the last wins: 1, 2, 3, 4 at 0.5 s
// give 2, 4. At 2.5 s the four samples fall into seconds 0, 2, 5 and 7. The last case has an
// undefined value among the input samples themselves.
INSTANTIATE_TEST_SUITE_P(
    Chunks, WriteOneSecond,
    ::testing::Values(
        ChunkCase{10 * oneSecond, {1, 2, 3}, 1, 1}, ChunkCase{10 * oneSecond, {1, 2, 3}, 4, 2},
        ChunkCase{10 * oneSecond, {1, 2, 3}, 10, 3}, ChunkCase{10 * oneSecond, {1, 2, 3}, 11, 1},
        ChunkCase{10 * oneSecond, {1, 2, 3}, 21, 2}, ChunkCase{10 * oneSecond, {1, 2, 3}, 64, 64},
        ChunkCase{4 * oneSecond, {1, 2, 3, 4}, 4, 3}, ChunkCase{3 * oneSecond, {1, 2, 3, 4}, 4, 1},
        ChunkCase{2500000, {1, 2, 3, 4}, 3, 2}, ChunkCase{500000, {1, 2, 3, 4}, 1, 3},
        ChunkCase{700000, {1, 2, 3, 4, 5, 6, 7}, 2, 2}, ChunkCase{oneSecond, {5, 6, 7, 8, 9}, 2, 4},
        ChunkCase{7 * oneSecond, {9}, 5, 1}, ChunkCase{10 * oneSecond, {1, undefined, 3}, 4, 2}));

// An input channel with a stored stretch inside its grid: the seconds of the unstored
// indices are undefined, also where an unstored index follows the stretch within one
// second (later indices win), and samples before grid index 0 are not placed.
struct StretchCase {
  long long sampling;
  int offset;      // of the stored samples 1, 2, 3, ...
  int stored;      // how many
  int gridLength;  // of the input
  auto fields() const { return std::tie(sampling, offset, stored, gridLength); }
};

class StoredStretch : public ::testing::TestWithParam<StretchCase> {};

TEST_P(StoredStretch, AsTheWholeGridReadIntoMemory) {
  const StretchCase& c = GetParam();
  TempDir dir;
  {
    vqr input;
    input.create(dir / "in");
    ASSERT_NE(input.add(1, vqr_code::f4, c.offset), nullptr);
    std::vector<double> values;
    for (int i = 0; i < c.stored; ++i) values.push_back(i + 1);
    // With nothing stored the write is left out, so the channel exists in the header alone.
    if (c.stored > 0) {
      ASSERT_EQ(input.write(1, c.stored, values.data()), vqr_status::ok);
    }
    ASSERT_TRUE(input.close(vqr_header::text));
  }
  ivqr input(dir / "in");
  ASSERT_EQ(input.Status(), vqr_status::ok);
  std::vector<double> whole(static_cast<std::size_t>(c.gridLength));
  // In all but one case the grid reaches beyond the stored samples, so the read need not give
  // plain ok; a status below it is accepted as well.
  ASSERT_LE(input.Chan(0)->read<double>(c.gridLength, whole.data(), 0), vqr_status::ok);
  int outLength = 0;
  ASSERT_TRUE(vqr_grid::oneSecondLength(c.gridLength, DT::time(c.sampling), outLength));
  const std::vector<float> wholeFloats(whole.begin(), whole.end());

  // Three output samples per write and two input samples per read, small enough that the stretches
  // span or touch the borders of both.
  ChannelRegrid regrid(3 * 4, 2);
  {
    vqr output;
    output.create(dir / "out");
    chan* target = output.add(1, vqr_code::f4, 0);
    // Chan takes a position counted from 0, while add and write take the channel number, here 1.
    ChannelSource source(*input.Chan(0), c.gridLength);
    EXPECT_EQ(regrid.run(source, c.gridLength, DT::time(c.sampling), *target, outLength),
              RegridResult::done);
    EXPECT_TRUE(output.close(vqr_header::text));
  }
  EXPECT_EQ(testing_support::readFile(dir / "out.1"),
            floatSamples(model(wholeFloats, c.sampling, outLength)));
}

// In the first case index 0 holds 1, but the unstored index 1 lies in the same second, so second 0
// ends undefined. With offset -3 at 0.7 s the samples 1 to 3 lie before the grid; 4 and 5 share
// second 0, where 5 wins, and 6 goes to second 1. With offset -5 the whole stretch lies before the
// grid, and the last case stores nothing.
INSTANTIATE_TEST_SUITE_P(
    Stretches, StoredStretch,
    ::testing::Values(StretchCase{500000, 0, 1, 4}, StretchCase{500000, 1, 2, 6},
                      StretchCase{300000, 3, 4, 20}, StretchCase{300000, 0, 20, 20},
                      StretchCase{10 * oneSecond, 5, 3, 12}, StretchCase{700000, -3, 6, 9},
                      StretchCase{2500000, -5, 3, 4}, StretchCase{oneSecond, 7, 0, 9}));

TEST(WriteOneSecondEmpty, NoSamplesNoWrite) {
  TempDir dir;
  ChannelRegrid regrid(16, 4);
  vqr output;
  output.create(dir / "out");
  chan* target = output.add(1, vqr_code::f4, 0);
  ASSERT_NE(target, nullptr);
  const std::vector<double> none;
  BufferSource source(none);
  EXPECT_EQ(regrid.run(source, 0, DT::time(10 * oneSecond), *target, 0), RegridResult::done);
  EXPECT_TRUE(output.close(vqr_header::text));
  // The sample file comes into being with the first write, so an output of length 0 has a header
  // but no out.1.
  EXPECT_FALSE(testing_support::fileExists(dir / "out.1"));
}

TEST(WriteOneSecondFailure, GivesTheWriteResult) {
  TempDir dir;
  ChannelRegrid regrid(16, 4);
  vqr output;
  // The directory does not exist, yet add still gives a channel: the failure shows only when run
  // writes samples.
  output.create(dir / "missing/out");
  chan* target = output.add(1, vqr_code::f4, 0);
  ASSERT_NE(target, nullptr);
  const std::vector<double> two = {1.0, 2.0};
  BufferSource source(two);
  EXPECT_EQ(regrid.run(source, 2, DT::time(10 * oneSecond), *target, 11),
            RegridResult::writeFailed);
}

// A source that fails its second read: the re-gridding stops there.
class FailingSource : public SampleSource {
 public:
  long long storedFrom() const override { return 0; }
  long long storedTo() const override { return 100; }
  bool read(long long, int n, double* values) override {
    std::fill(values, values + n, 1.0);
    // The failing call is counted too, so a count of 2 shows that run made no further read. At 10
    // samples per block, the 100 samples would otherwise take ten reads.
    return ++reads < 2;
  }
  int reads = 0;
};

TEST(WriteOneSecondFailure, GivesTheReadFailure) {
  TempDir dir;
  ChannelRegrid regrid(16, 10);
  vqr output;
  output.create(dir / "out");
  chan* target = output.add(1, vqr_code::f4, 0);
  FailingSource source;
  EXPECT_EQ(regrid.run(source, 100, DT::time(oneSecond), *target, 100), RegridResult::readFailed);
  EXPECT_EQ(source.reads, 2);
}

// Values whose stored form takes care: NaN, -0, beyond the largest defined value, below
// float range, not float-representable, subnormal, the undefined value itself.
const double awkward[] = {std::numeric_limits<double>::quiet_NaN(),
                          -0.0,
                          1e38,
                          1.2e38,
                          2e38,
                          3.4e38,
                          -1e300,
                          -3.5e38,
                          0.1,
                          16777217.0,
                          1e-45,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          -1.5};

struct AwkwardCase {
  long long sampling;  // microseconds
  int length;
  auto fields() const { return std::tie(sampling); }
};

class AwkwardValues : public ::testing::TestWithParam<AwkwardCase> {};

// The chunked writer stores many values per call; the plain re-gridding writes the
// undefined seconds in one call and then each sample by itself. Both must store the
// same bytes for every value.
TEST_P(AwkwardValues, SameBytesAsOneRewritePerSample) {
  const AwkwardCase& c = GetParam();
  TempDir dir;
  std::vector<double> samples(static_cast<std::size_t>(c.length));
  const std::size_t kinds = std::size(awkward);
  // Steps of 5 through the 14 values, with one extra step after every 7 samples: index 6 takes
  // value 2 and index 7 takes value 8 instead of 7. The sequence so shifts against the seconds and
  // block borders.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = awkward[(i * 5 + i / 7) % kinds];
  int outLength = 0;
  ASSERT_TRUE(vqr_grid::oneSecondLength(c.length, DT::time(c.sampling), outLength));
  {
    vqr chunked;
    chunked.create(dir / "chunked");
    chan* target = chunked.add(1, vqr_code::f4, 0);
    ASSERT_NE(target, nullptr);
    ChannelRegrid regrid;
    BufferSource source(samples);
    ASSERT_EQ(regrid.run(source, c.length, DT::time(c.sampling), *target, outLength),
              RegridResult::done);
    ASSERT_TRUE(chunked.close(vqr_header::text));

    vqr plain;
    plain.create(dir / "plain");
    ASSERT_NE(plain.add(1, vqr_code::f4, 0), nullptr);
    // The seconds that get no sample must hold the undefined value, so the whole length is filled
    // before the rewrites.
    const std::vector<double> fill(static_cast<std::size_t>(outLength), UNDEF::undef());
    ASSERT_EQ(plain.write(1, outLength, fill.data()), vqr_status::ok);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      // The product needs 64 bits: index 65536 at one second is already 65536000000 microseconds.
      // The division rounds down, so index 3 at 0.7 s (2.1 s) goes to second 2. Ascending order
      // lets the last sample of a second win.
      const int p = static_cast<int>(static_cast<long long>(i) * c.sampling / oneSecond);
      ASSERT_EQ(plain.rewrite(1, 1, &samples[i], p), vqr_status::ok);
    }
    ASSERT_TRUE(plain.close(vqr_header::text));
  }
  // Bytes are compared, not numbers: NaN differs from itself, and -0 equals 0, so a comparison of
  // values would judge both wrongly.
  EXPECT_EQ(readFile(dir / "chunked.1"), readFile(dir / "plain.1"));
}

// At 0.3 s the 9 samples fall into 3 seconds, which keep indices 3, 6 and 8. At 2.5 s the last of
// the 26215 samples lies at second 65535. At 1.234567 s the 4 samples take seconds 0 to 3 without
// a gap.
INSTANTIATE_TEST_SUITE_P(Samplings, AwkwardValues,
                         ::testing::Values(AwkwardCase{oneSecond, 65537}, AwkwardCase{300000, 9},
                                           AwkwardCase{700000, 1000}, AwkwardCase{2500000, 26215},
                                           AwkwardCase{10 * oneSecond, 13108},
                                           AwkwardCase{1234567, 4}));

}  // namespace
