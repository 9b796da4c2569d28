// The sample file of vqr2sec's output against the plain re-gridding for lengths around its
// write chunks' borders, for many samplings: a table of a few hundred whole conversions,
// labelled "trials" (tests/CMakeLists.txt), since it runs many times slower emulated or
// sanitized. LongOutput.SamplesAcrossChunkBorders (vqr2sec_test.cpp) crosses the borders in
// every build.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/regrid_model.h"
#include "support/test_support.h"
#include "tool/regrid.h"
#include "vqr2sec_fixture.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;
using namespace vqr2sec_test;

constexpr long long second = 1000000;

struct BorderCase {
  long long sampling;  // microseconds
  int length;          // input samples
  auto fields() const { return std::tie(sampling); }
};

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
  const std::string expected =
      floatSamples(regrid_model::oneSecond(input, c.sampling, outLength, undefined));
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

}  // namespace
