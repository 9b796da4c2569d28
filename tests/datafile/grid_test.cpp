/*
 * Checks the arithmetic that places samples on a regular time grid, in 64-bit microsecond counts.
 * Two table-driven suites feed plain numbers to the vqr_grid functions, covering a length
 * converted to one-second steps and the instant of the sample at index k, and each row states both
 * the verdict and the value left in the output argument. The last test goes through a vqr file
 * instead, where start, sampling and length come from the file's own settings, and holds EDate to
 * the same answer as the grid.
 */
#include "datafile/grid.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

#include "datafile/vqr.h"
#include "support/case_names.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::TempDir;

constexpr long long oneSecond = 1000000;
// Half of this plus one is 2^62, so doubling that gives 2^63, the first value past the signed
// 64-bit range.
constexpr long long most = std::numeric_limits<long long>::max();
constexpr long long least = std::numeric_limits<long long>::min();

struct LengthCase {
  const char* label;
  int length;
  long long sampling;  // microseconds
  bool fits;
  // Compared for refused rows too, so it must be 0 wherever fits is false.
  int result;
};

class OneSecondLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(OneSecondLength, WholeSecondsPlusOne) {
  // Starts at a value that no row expects, so a call that leaves the result unwritten fails.
  int result = -1;
  EXPECT_EQ(vqr_grid::oneSecondLength(GetParam().length, DT::time(GetParam().sampling), result),
            GetParam().fits);
  EXPECT_EQ(result, GetParam().result);  // 0 after a refusal
}

// The result is the span (length - 1) * sampling in whole seconds, rounded down, plus one: four
// samples at 2.5 s span 7.5 s, giving 7 + 1 = 8. An empty length gives 0 and is accepted, while
// two samples at -1 s also come to 0 but are refused. The limit is the largest int: a span of
// 2147483646 s just fits, one second more does not.
INSTANTIATE_TEST_SUITE_P(
    Inputs, OneSecondLength,
    ::testing::Values(LengthCase{"three_at_10s", 3, 10 * oneSecond, true, 21},
                      LengthCase{"four_at_2_5s", 4, 2500000, true, 8},
                      LengthCase{"four_at_half_second", 4, 500000, true, 2},
                      LengthCase{"five_at_1s", 5, oneSecond, true, 5},
                      LengthCase{"one_at_10s", 1, 10 * oneSecond, true, 1},
                      LengthCase{"two_just_below_a_second", 2, 999999, true, 1},
                      LengthCase{"none_at_half_second", 0, 500000, true, 0},
                      LengthCase{"none_at_10s", 0, 10 * oneSecond, true, 0},
                      LengthCase{"none_at_1_5s", 0, 3 * oneSecond / 2, true, 0},
                      LengthCase{"largest_by_sampling", 2, 2147483646LL * oneSecond, true,
                                 2147483647},
                      LengthCase{"largest_by_length", 2147483647, oneSecond, true, 2147483647},
                      LengthCase{"one_past_by_sampling", 2, 2147483647LL * oneSecond, false, 0},
                      LengthCase{"one_past_by_length", 2147483647, 2 * oneSecond, false, 0},
                      LengthCase{"span_past_64_bits", 3, most / 2 + 1, false, 0},
                      LengthCase{"one_at_negative_sampling", 1, -oneSecond, true, 1},
                      LengthCase{"two_at_negative_sampling", 2, -oneSecond, false, 0}),
    testing_support::namedBy(&LengthCase::label));

struct InstantCase {
  const char* label;
  long long start;     // count of the start instant; -1: undefined
  long long sampling;  // microseconds
  long long k;
  bool fits;
  // Not read when fits is false; the test then expects -1.
  long long count;  // of the instant, when it fits
};

class GridInstant : public ::testing::TestWithParam<InstantCase> {};

TEST_P(GridInstant, IsStartPlusKSamplingsOrRefused) {
  const InstantCase& c = GetParam();
  // A valid date beforehand, so a refusal has to overwrite it to pass.
  DT::date at(12345);
  EXPECT_EQ(vqr_grid::instant(DT::date(c.start), DT::time(c.sampling), c.k, at), c.fits);
  EXPECT_EQ(at.count(), c.fits ? c.count : -1);  // a refusal leaves the undefined date
}

// An instant is refused when its count falls below zero, as 5 - 10 does, or when the product or
// the sum leaves 64 bits. A negative k or sampling is fine while the count stays at zero or above:
// 100 - 3 * 10 = 70.
INSTANTIATE_TEST_SUITE_P(
    Indices, GridInstant,
    ::testing::Values(InstantCase{"start", 100, 10, 0, true, 100},
                      InstantCase{"later", 100, 10, 7, true, 170},
                      InstantCase{"one_before_the_start", 100, 10, -1, true, 90},
                      InstantCase{"before_count_zero", 5, 10, -1, false, 0},
                      InstantCase{"zero_sampling", 100, 0, most, true, 100},
                      InstantCase{"negative_sampling", 100, -10, 3, true, 70},
                      InstantCase{"negative_sampling_below_zero", 100, -10, 11, false, 0},
                      InstantCase{"last_count", most - 10, 10, 1, true, most},
                      InstantCase{"sum_past_64_bits", most - 10, 10, 2, false, 0},
                      InstantCase{"product_past_64_bits", 0, most / 2 + 1, 2, false, 0},
                      InstantCase{"least_sampling", 100, least, 1, false, 0},
                      InstantCase{"undefined_start", -1, 10, 1, false, 0}),
    testing_support::namedBy(&InstantCase::label));

// The file's forms use its own start and sampling; EDate is the last instant, undefined
// where the grid refuses it.
TEST(GridOfAFile, LastInstantAndEDate) {
  TempDir dir;
  vqr file;
  file.create(dir / "rec");
  file.Date(DT::date(1000 * oneSecond)).Sampling(DT::time(10 * oneSecond)).Length(4);
  DT::date at;
  ASSERT_TRUE(vqr_grid::instant(file, 2, at));
  EXPECT_EQ(at.count(), 1020 * oneSecond);
  // The last of four samples has index 3: 1000 s + 3 * 10 s = 1030 s.
  ASSERT_TRUE(vqr_grid::lastInstant(file, at));
  EXPECT_EQ(at.count(), 1030 * oneSecond);
  EXPECT_EQ(file.EDate().count(), 1030 * oneSecond);

  // With no samples the last index is -1, so the instant is 1000 s - 10 s = 990 s and is still
  // accepted.
  file.Length(0);  // one sampling before the start
  ASSERT_TRUE(vqr_grid::lastInstant(file, at));
  EXPECT_EQ(at.count(), 990 * oneSecond);

  // Three samplings of nearly 2^62 each overflow the product.
  file.Sampling(DT::time(most / 2)).Length(4);
  EXPECT_FALSE(vqr_grid::lastInstant(file, at));
  // The date still held 990 s from the call before, so this shows that the refusal reset it.
  EXPECT_FALSE(at.good());
  EXPECT_FALSE(file.EDate().good());
  file.clear_chans();  // closed: no header is written
}

}  // namespace
