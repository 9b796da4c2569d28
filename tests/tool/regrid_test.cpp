#include "tool/regrid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "datafile/vqr.h"
#include "support/test_support.h"
#include "vqr2sec_fixture.h"

namespace {

using testing_support::TempDir;
using vqr2sec_test::floatSamples;
using vqr2sec_test::undefined;

constexpr long long second = 1000000;

// The output as a plain model builds it: every second undefined, then each input sample
// written at its whole second in input order.
std::vector<float> model(const std::vector<float>& input, long long sampling, int outLength) {
  std::vector<float> out(static_cast<std::size_t>(outLength), undefined);
  for (std::size_t i = 0; i < input.size(); ++i) {
    out[static_cast<std::size_t>(static_cast<long long>(i) * sampling / second)] = input[i];
  }
  return out;
}

struct ChunkCase {
  long long sampling;
  std::vector<float> input;
  std::size_t chunk;
};

class WriteOneSecond : public ::testing::TestWithParam<ChunkCase> {};

// Any chunk size gives the bytes of the plain model, samples on chunk borders included.
TEST_P(WriteOneSecond, SameBytesAsThePlainModel) {
  const ChunkCase& c = GetParam();
  TempDir dir;
  int outLength = 0;
  ASSERT_TRUE(vqr_grid::oneSecondLength(static_cast<int>(c.input.size()), DT::time(c.sampling), outLength));
  std::vector<double> samples(c.input.begin(), c.input.end());
  std::vector<double> chunk(c.chunk);
  {
    vqr output;
    output.create(dir / "out");
    ASSERT_NE(output.add(1, vqr_code::f4, 0), nullptr);
    EXPECT_EQ(writeOneSecond(output, 1, samples, DT::time(c.sampling), outLength, chunk), 0);
    EXPECT_TRUE(output.close(vqr_header::text));
  }
  EXPECT_EQ(testing_support::readFile(dir / "out.1"),
            floatSamples(model(c.input, c.sampling, outLength)));
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, WriteOneSecond,
    ::testing::Values(ChunkCase{10 * second, {1, 2, 3}, 1}, ChunkCase{10 * second, {1, 2, 3}, 4},
                      ChunkCase{10 * second, {1, 2, 3}, 10}, ChunkCase{10 * second, {1, 2, 3}, 11},
                      ChunkCase{10 * second, {1, 2, 3}, 21}, ChunkCase{10 * second, {1, 2, 3}, 64},
                      ChunkCase{4 * second, {1, 2, 3, 4}, 4},
                      ChunkCase{3 * second, {1, 2, 3, 4}, 4}, ChunkCase{2500000, {1, 2, 3, 4}, 3},
                      ChunkCase{500000, {1, 2, 3, 4}, 1},
                      ChunkCase{700000, {1, 2, 3, 4, 5, 6, 7}, 2},
                      ChunkCase{second, {5, 6, 7, 8, 9}, 2}, ChunkCase{7 * second, {9}, 5},
                      ChunkCase{10 * second, {1, undefined, 3}, 4}));

TEST(WriteOneSecondEmpty, NoSamplesNoWrite) {
  TempDir dir;
  std::vector<double> chunk(4);
  vqr output;
  output.create(dir / "out");
  ASSERT_NE(output.add(1, vqr_code::f4, 0), nullptr);
  EXPECT_EQ(writeOneSecond(output, 1, {}, DT::time(10 * second), 0, chunk), 0);
  EXPECT_TRUE(output.close(vqr_header::text));
  EXPECT_FALSE(testing_support::fileExists(dir / "out.1"));
}

TEST(WriteOneSecondFailure, GivesTheWriteResult) {
  TempDir dir;
  std::vector<double> chunk(4);
  vqr output;
  output.create(dir / "missing/out");
  ASSERT_NE(output.add(1, vqr_code::f4, 0), nullptr);
  EXPECT_GT(writeOneSecond(output, 1, {1.0, 2.0}, DT::time(10 * second), 11, chunk), 0);
}

}  // namespace
