// The example data file shipped in examples/ and its conversion by vqr2sec.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafile/vqr.h"
#include "support/test_support.h"

namespace {

const std::string example = std::string(VQR_SOURCE_DIR) + "/examples/rec";
const double u = UNDEF::undef();

// What a channel of the example must read back as; a grid position without a sample holds u.
struct ExampleChannel {
  int number;
  const char* name;
  const char* unit;
  const char* code;
  std::vector<double> values;  // on the input's 10 s grid
};

// In the header's channel order, since both tests index this table and Chan(i) with the same i.
// The gaps differ: one inside channel 1, two at the start of channel 2, three at the end of
// channel 3.
const std::vector<ExampleChannel> channels = {
    {1, "temperature", "degC", "u2", {21.37, 21.40, 21.45, u, 21.52, 21.50, 21.48, 21.46}},
    {2, "pressure", "hPa", "u4", {u, u, 1013.25, 1013.2, 1013.1, 1013.05, 1012.98, 1012.9}},
    {3, "wind speed", "m/s", "f4", {3.5, 4.25, 5, 4.75, 4.5, u, u, u}}};

void expectValues(const std::vector<double>& read, const std::vector<double>& expected,
                  double tolerance) {
  // Stops this helper before the loop could index past the shorter vector; the calling test goes
  // on.
  ASSERT_EQ(read.size(), expected.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(i);
    // The undefined marker has to match exactly, so a number merely close to it does not pass as a
    // gap.
    if (expected[i] == u)
      EXPECT_EQ(read[i], u);
    else
      EXPECT_NEAR(read[i], expected[i], tolerance);
  }
}

TEST(Example, ReadsBack) {
  ivqr input(example + ".vqr");
  ASSERT_EQ(input.Status(), vqr_status::ok);
  EXPECT_EQ(input.Date().getstr(0), "21.11.2023 06:00:00");
  EXPECT_EQ(input.Sampling().get(), "10s");
  EXPECT_EQ(input.Length(), 8);
  ASSERT_EQ(input.Channels(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ExampleChannel& c = channels[static_cast<std::size_t>(i)];
    const chan* record = input.Chan(i);
    EXPECT_EQ(record->Channel(), c.number);
    EXPECT_EQ(record->Name(), c.name);
    EXPECT_EQ(record->Unit(), c.unit);
    EXPECT_STREQ(chan::cod[record->Code()], c.code);
    std::vector<double> values(8);
    // Zero and negative statuses both pass here; the values themselves are compared next.
    EXPECT_LE(input.read<double>(c.number, 8, values.data(), 0), 0);
    expectValues(values, c.values, 1e-9);
  }
}

TEST(Example, ConvertsToOneSecond) {
  testing_support::TempDir dir;
  const auto result = testing_support::run(VQR2SEC_PATH, {example + ".vqr", dir / "rec1s"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("--- End time: 21.11.2023 06:01:10.000\n"), std::string::npos);

  ivqr output(dir / "rec1s");
  ASSERT_EQ(output.Status(), vqr_status::ok);
  EXPECT_EQ(output.Sampling().get(), "1s");
  // Eight samples 10 s apart span 70 s, and both ends count: 7 * 10 + 1 = 71.
  EXPECT_EQ(output.Length(), 71);
  ASSERT_EQ(output.Channels(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ExampleChannel& c = channels[static_cast<std::size_t>(i)];
    EXPECT_EQ(output.Chan(i)->Name(), c.name);
    EXPECT_STREQ(chan::cod[output.Chan(i)->Code()], "f4");
    std::vector<double> expected(71, u);
    // Sample k lands on second 10 * k, the last on index 70; the seconds between stay undefined,
    // not interpolated.
    for (std::size_t k = 0; k < 8; ++k) expected[10 * k] = c.values[k];
    std::vector<double> values(71);
    EXPECT_LE(output.read<double>(i + 1, 71, values.data(), 0), 0);
    // Near 1013 neighbouring floats lie about 6e-5 apart, so rounding alone can shift a value by
    // 3e-5, far beyond the 1e-9 used for the input.
    expectValues(values, expected, 1e-4);  // stored as 4-byte floats
  }
}

}  // namespace
