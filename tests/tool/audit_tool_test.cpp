// End-to-end runs of vqr2sec whose outputs span several of its write chunks: the sample
// file must hold exactly what the plain re-gridding gives (M undefined seconds, then each
// input sample written at the whole second at or before it, later samples winning).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "datafile/vqr.h"
#include "support/test_support.h"
#include "tool/regrid.h"
#include "vqr2sec_fixture.h"

namespace {

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;
using namespace vqr2sec_test;

constexpr long long second = 1000000;
const std::string date6 = "01.01.2000 00:00:00.000000";

struct BorderCase {
  long long sampling;  // microseconds
  int length;          // input samples
};

void PrintTo(const BorderCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.sampling); }

// The output length: one sample per whole second from the first input instant to the last.
long long plainLength(const BorderCase& c) {
  return static_cast<long long>(c.length - 1) * c.sampling / second + 1;
}

// Input sample i: distinct values, every 97th one undefined.
std::vector<float> inputValues(int length) {
  std::vector<float> values(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i) {
    values[static_cast<std::size_t>(i)] = i % 97 == 5 ? undefined : static_cast<float>(i + 1);
  }
  return values;
}

std::vector<float> plainRegrid(const std::vector<float>& input, long long sampling, int outLength) {
  std::vector<float> out(static_cast<std::size_t>(outLength), undefined);
  for (std::size_t i = 0; i < input.size(); ++i) {
    out[static_cast<std::size_t>(static_cast<long long>(i) * sampling / second)] = input[i];
  }
  return out;
}

// For each sampling, output lengths one below, at and one above one, two and three chunks
// (the chunk as the tool sizes it for that sampling) and around 65536, and inputs of
// 65536 and 131072 samples and their neighbours; bounded so that the table stays quick.
std::vector<BorderCase> borderCases() {
  const long long samplings[] = {300000,      700000,         second, 1500000, 2500000, 7 * second,
                                 10 * second, 86400 * second, 333333, 999999,  1000001, 1234567,
                                 142857,      3200000,        1,      60000001};
  std::vector<BorderCase> cases;
  for (long long sampling : samplings) {
    const long long chunk = static_cast<long long>(regridChunkBytes / 4);  // f4 samples
    std::vector<long long> outputs{65535, 65536, 65537};
    for (long long k = 1; k <= 3; ++k) {
      for (long long d = -1; d <= 1; ++d) outputs.push_back(k * chunk + d);
    }
    std::vector<long long> lengths{1, 2, 3, 65535, 65536, 65537, 131071, 131072, 131073};
    // The longest input whose output is at most the target, and the one after it.
    for (long long target : outputs) {
      const long long length = (target - 1) * second / sampling + 1;
      lengths.push_back(length);
      lengths.push_back(length + 1);
    }
    for (long long length : lengths) {
      const BorderCase c{sampling, static_cast<int>(length)};
      if (length < 1 || length > 1500000 || plainLength(c) > 700000) continue;
      bool seen = false;
      for (const BorderCase& o : cases)
        seen = seen || (o.sampling == sampling && o.length == length);
      if (!seen) cases.push_back(c);
    }
  }
  return cases;
}

class ChunkBorders : public ::testing::TestWithParam<BorderCase> {};

TEST_P(ChunkBorders, SampleFileAsThePlainRegridding) {
  const BorderCase& c = GetParam();
  TempDir dir;
  const std::string sampling = DT::time(c.sampling).get();
  const std::vector<float> input = inputValues(c.length);
  writeFile(dir / "in.vqr",
            inputHeader("in", date6, sampling, {{1, "f4", 0, c.length, "in.1", "X", "V"}}));
  writeFile(dir / "in.1", floatSamples(input));

  const auto result = runTool({dir / "in", dir / "out"});

  ASSERT_EQ(result.exitCode, 0) << result.err;
  const int outLength = static_cast<int>(plainLength(c));
  EXPECT_EQ(readFile(dir / "out.vqr"), outputHeader("out", date6, outLength, {{"X", "V"}}));
  // Compared as whole files; a mismatch is reported by its first differing sample.
  const std::string expected = floatSamples(plainRegrid(input, c.sampling, outLength));
  const std::string actual = readFile(dir / "out.1");
  ASSERT_EQ(actual.size(), expected.size());
  const auto mismatch = std::mismatch(expected.begin(), expected.end(), actual.begin());
  EXPECT_TRUE(mismatch.first == expected.end())
      << "first differing output sample: " << (mismatch.first - expected.begin()) / 4;
}

INSTANTIATE_TEST_SUITE_P(Samplings, ChunkBorders, ::testing::ValuesIn(borderCases()),
                         [](const auto& info) {
                           return "S" + std::to_string(info.param.sampling) + "us_L" +
                                  std::to_string(info.param.length);
                         });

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
};

void PrintTo(const AwkwardCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.sampling);
}

class AwkwardValues : public ::testing::TestWithParam<AwkwardCase> {};

// The chunked writer stores many values per call; the plain re-gridding writes the
// undefined seconds in one call and then each sample by itself. Both must store the
// same bytes for every value.
TEST_P(AwkwardValues, SameBytesAsOneRewritePerSample) {
  const AwkwardCase& c = GetParam();
  TempDir dir;
  std::vector<double> samples(static_cast<std::size_t>(c.length));
  const std::size_t kinds = std::size(awkward);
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
    const std::vector<double> fill(static_cast<std::size_t>(outLength), UNDEF::undef());
    ASSERT_EQ(plain.write(1, outLength, fill.data()), vqr_status::ok);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const int p = static_cast<int>(static_cast<long long>(i) * c.sampling / second);
      ASSERT_EQ(plain.rewrite(1, 1, &samples[i], p), vqr_status::ok);
    }
    ASSERT_TRUE(plain.close(vqr_header::text));
  }
  EXPECT_EQ(readFile(dir / "chunked.1"), readFile(dir / "plain.1"));
}

INSTANTIATE_TEST_SUITE_P(Samplings, AwkwardValues,
                         ::testing::Values(AwkwardCase{second, 65537}, AwkwardCase{300000, 9},
                                           AwkwardCase{700000, 1000}, AwkwardCase{2500000, 26215},
                                           AwkwardCase{10 * second, 13108},
                                           AwkwardCase{1234567, 4}));

}  // namespace
