// The undefined value, the code tables and the stored forms of the sample codes, byte for
// byte; float samples written four at a time get the bytes of the one-value rule in every
// lane of a step and in the ragged tail alike.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "chan_fixture.h"
#include "datafile/chan.h"
#include "datafile/undef.h"
#include "support/case_names.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using chan_fixture::undefined;
using testing_support::readFile;
using testing_support::TempDir;

// The local pair of the same names in awkwardValues hides these two inside that function.
const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// Comparing bit patterns rather than floats tells 0.0 from -0.0 and lets a NaN equal itself.
std::uint32_t bitsOf(float f) {
  std::uint32_t v;
  std::memcpy(&v, &f, sizeof v);
  return v;
}

std::string floatBytes(float f) { return chan_fixture::stored({bitsOf(f)}, 4); }

// The three constants stand in the order maxValid (about 1e38), tUndef (about 1.5e38), Undef
// (about 2e38); the gap between the first two is what separates getValid from isValid below.
TEST(Undef, ConstantsAreTheFloatsNearestTheirDecimals) {
  EXPECT_EQ(bitsOf(UNDEF::Undef), 0x7F167699u);
  EXPECT_EQ(bitsOf(UNDEF::tUndef), 0x7EE1B1E6u);
  EXPECT_EQ(bitsOf(UNDEF::maxValid), 0x7E967699u);
  // The float nearest 2e38 lies slightly below it, so a double compared with the literal 2e38
  // would not match the marker.
  EXPECT_EQ(static_cast<double>(UNDEF::Undef), 1.9999999360571385e38);
  EXPECT_EQ(UNDEF::undef(), UNDEF::Undef);
}

// The bound is exclusive and there is no lower one, so minus infinity counts as valid. NaN is
// refused along with the threshold itself. The neighbour is taken as a double, one double step
// below tUndef, which is much finer than a float step.
TEST(Undef, IsValidBelowTheThresholdOnly) {
  const double t = UNDEF::tUndef;
  EXPECT_TRUE(UNDEF::isValid(std::nextafter(t, 0.0)));
  EXPECT_TRUE(UNDEF::isValid(-inf));
  EXPECT_FALSE(UNDEF::isValid(t));
  EXPECT_FALSE(UNDEF::isValid(inf));
  EXPECT_FALSE(UNDEF::isValid(nan));
}

// Here the bound is inclusive and lower than that of isValid: 1.2e38 is below tUndef, so isValid
// accepts it, yet getValid turns it into the undefined value.
TEST(Undef, GetValidPassesValuesUpToMaxValid) {
  const double m = UNDEF::maxValid;
  EXPECT_EQ(UNDEF::getValid(m), m);
  EXPECT_EQ(UNDEF::getValid(-1e300), -1e300);
  EXPECT_EQ(UNDEF::getValid(std::nextafter(m, inf)), undefined);
  EXPECT_EQ(UNDEF::getValid(nan), undefined);
}

TEST(SampleCodes, PerCodeMarkersAndBounds) {
  // Indexed by the code itself, so u2, u3 and u4 have to stay 0, 1 and 2.
  const unsigned int markers[] = {0xFFFFu, 0xFFFFFFu, 0xFFFFFFFFu};
  for (int code = vqr_code::u2; code <= vqr_code::u4; ++code) {
    const chan c("rec", 1, code, 0, vqr_mode::create);
    EXPECT_EQ(c.undef<unsigned int>(), markers[code]) << code;
    EXPECT_EQ(c.testValid<unsigned int>(), markers[code]) << code;
    // The argument already includes the write base, and its fraction is cut off: for u2, 65534.5
    // gives 65534, the largest storable number. 65535 is the marker, and -0.5 also gives the
    // marker although cutting its fraction would yield 0, so the range is tested on the double.
    EXPECT_EQ(c.getValid<unsigned int>(markers[code] - 0.5), markers[code] - 1) << code;
    EXPECT_EQ(c.getValid<unsigned int>(markers[code]), markers[code]) << code;
    EXPECT_EQ(c.getValid<unsigned int>(-0.5), markers[code]) << code;
  }
  const chan f("rec", 1, vqr_code::f4, 0, vqr_mode::create);
  EXPECT_EQ(f.undef<float>(), UNDEF::Undef);
  EXPECT_EQ(f.testValid<float>(), UNDEF::tUndef);
  EXPECT_EQ(f.getValid<float>(UNDEF::maxValid), UNDEF::maxValid);
  // Rounded to float first, this double would become maxValid again and pass; the bound has to be
  // applied before narrowing.
  EXPECT_EQ(f.getValid<float>(std::nextafter(double(UNDEF::maxValid), inf)), UNDEF::Undef);
  EXPECT_EQ(f.getValid<float>(nan), UNDEF::Undef);
}

// One value written through a fresh channel: the bytes stored, and what reads back.
struct StoredCase {
  const char* label;
  int code;
  // The gain is scale times sensitivity; a value is stored from (value - base) / gain.
  double scale, sensitivity, base;
  double value;
  std::string bytes;
  // Differs from value where storing rounds, as 1.5 comes back from u2 as 2.0, and is the
  // undefined value where the sample was out of range.
  double readBack;
};

class StoredSample : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredSample, WritesTheseBytesAndReadsThisValue) {
  const StoredCase& p = GetParam();
  TempDir dir;
  chan c(dir / "rec", 1, p.code, 0, vqr_mode::create);
  // The calibration has to be in place before the write, which converts with it; the read below
  // goes through the same channel and so undoes the same gain and base.
  c.Scale(p.scale).Sensitivity(p.sensitivity).Base(p.base);
  ASSERT_EQ(c.write(1, &p.value), vqr_status::ok);
  EXPECT_EQ(testing_support::bytesOf(testing_support::readFile(dir / "rec.1")),
            testing_support::bytesOf(p.bytes));
  double back = 0.0;
  ASSERT_EQ(c.read(1, &back, 0), vqr_status::ok);
  // The comparison is exact, so calibrated cases spell out their expectation as the arithmetic of
  // the read, such as (32890.0 - 32767.0) * 0.01 + 100.0, to get the same rounding.
  EXPECT_EQ(back, p.readBack);
}

const std::string ff2 = "\xFF\xFF", ff3 = "\xFF\xFF\xFF", ff4 = "\xFF\xFF\xFF\xFF";
const std::string undefBytes = floatBytes(UNDEF::Undef);

// In u2_calibrated, (101.234 - 100) / 0.01 is 123.4; adding 32767.5 and cutting the fraction gives
// 32890, or 0x807A, stored as 7A 80. In u3_sensitivity, 5 / 0.001 is 5000 and the stored number
// 8393607, or 0x801387. Byte strings that contain zeros are built with an explicit length, because
// a plain literal would end at the first zero.
INSTANTIATE_TEST_SUITE_P(
    Codes, StoredSample,
    ::testing::Values(
        // u2: stored = round half up of (x - base) / gain, plus 32767.
        StoredCase{"u2_zero", vqr_code::u2, 1, 1, 0, 0.0, std::string("\xFF\x7F"), 0.0},
        StoredCase{"u2_half_up", vqr_code::u2, 1, 1, 0, 1.5, std::string("\x01\x80"), 2.0},
        StoredCase{"u2_negative_half_up", vqr_code::u2, 1, 1, 0, -1.5, std::string("\xFE\x7F"),
                   -1.0},
        StoredCase{"u2_lowest", vqr_code::u2, 1, 1, 0, -32767.5, std::string("\x00\x00", 2),
                   -32767.0},
        StoredCase{"u2_highest", vqr_code::u2, 1, 1, 0, 32767.4, std::string("\xFE\xFF"), 32767.0},
        StoredCase{"u2_above_range", vqr_code::u2, 1, 1, 0, 32767.5, ff2, undefined},
        StoredCase{"u2_below_range", vqr_code::u2, 1, 1, 0, -32768.0, ff2, undefined},
        StoredCase{"u2_undefined", vqr_code::u2, 1, 1, 0, undefined, ff2, undefined},
        StoredCase{"u2_nan", vqr_code::u2, 1, 1, 0, nan, ff2, undefined},
        StoredCase{"u2_minus_infinity", vqr_code::u2, 1, 1, 0, -inf, ff2, undefined},
        StoredCase{"u2_calibrated", vqr_code::u2, 0.01, 1, 100, 101.234, std::string("\x7A\x80"),
                   (32890.0 - 32767.0) * 0.01 + 100.0},
        StoredCase{"u2_zero_gain", vqr_code::u2, 0, 1, 0, 1.0, ff2, undefined},
        // u3 and u4: the same around 8388607 and 2147483647, low bytes first.
        StoredCase{"u3_zero", vqr_code::u3, 1, 1, 0, 0.0, std::string("\xFF\xFF\x7F"), 0.0},
        StoredCase{"u3_highest", vqr_code::u3, 1, 1, 0, 8388607.4, std::string("\xFE\xFF\xFF"),
                   8388607.0},
        StoredCase{"u3_lowest", vqr_code::u3, 1, 1, 0, -8388607.5, std::string(3, '\0'),
                   -8388607.0},
        StoredCase{"u3_above_range", vqr_code::u3, 1, 1, 0, 8388607.5, ff3, undefined},
        StoredCase{"u3_sensitivity", vqr_code::u3, 1, 0.001, -5, 0.0, std::string("\x87\x13\x80"),
                   (8393607.0 - 8388607.0) * 0.001 - 5.0},
        StoredCase{"u4_zero", vqr_code::u4, 1, 1, 0, 0.0, std::string("\xFF\xFF\xFF\x7F"), 0.0},
        StoredCase{"u4_highest", vqr_code::u4, 1, 1, 0, 2147483647.4,
                   std::string("\xFE\xFF\xFF\xFF"), 2147483647.0},
        StoredCase{"u4_lowest", vqr_code::u4, 1, 1, 0, -2147483647.5, std::string(4, '\0'),
                   -2147483647.0},
        StoredCase{"u4_above_range", vqr_code::u4, 1, 1, 0, 2147483647.5, ff4, undefined},
        StoredCase{"u4_below_range", vqr_code::u4, 1, 1, 0, -2147483648.0, ff4, undefined},
        // f4: the scaled value as a float; the marker from UNDEF.
        StoredCase{"f4_calibrated", vqr_code::f4, 2, 1, 1, 1.25, floatBytes(0.125f), 1.25},
        StoredCase{"f4_max_valid", vqr_code::f4, 1, 1, 0, UNDEF::maxValid,
                   floatBytes(UNDEF::maxValid), UNDEF::maxValid},
        StoredCase{"f4_above_max_valid", vqr_code::f4, 1, 1, 0, 1.2e38, undefBytes, undefined},
        StoredCase{"f4_above_threshold", vqr_code::f4, 2, 1, 1, 3e38, undefBytes, undefined},
        StoredCase{"f4_undefined", vqr_code::f4, 2, 1, 1, undefined, undefBytes, undefined},
        StoredCase{"f4_nan", vqr_code::f4, 1, 1, 0, nan, undefBytes, undefined},
        StoredCase{"f4_no_lower_bound", vqr_code::f4, 1, 1, 0, -1e38, floatBytes(-1e38f),
                   double(-1e38f)},
        // A zero gain divides into infinities: plus is undefined, minus is stored.
        StoredCase{"f4_zero_gain_plus", vqr_code::f4, 0, 1, 0, 1.0, undefBytes, undefined},
        StoredCase{"f4_zero_gain_minus", vqr_code::f4, 0, 1, 0, -1.0, floatBytes(-INFINITY),
                   undefined}),
    testing_support::namedBy(&StoredCase::label));

// Stored samples that no write produces, and the values they read as.
struct ReadCase {
  const char* label;
  const char* code;
  double scale;
  std::string bytes;
  double value;
};

class ReadSample : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadSample, ReadsAs) {
  const ReadCase& p = GetParam();
  TempDir dir;
  // The bytes go straight into the sample file, since writing through a channel would replace
  // these values by the marker or a different number.
  testing_support::writeFile(dir / "rec.1", p.bytes);
  chan_fixture::description d;
  d.code = p.code;
  d.length = 1;
  d.scale = p.scale;
  auto c = chan_fixture::described(d, dir.path() + "/", 0);
  // Describing the channel does not open its sample file; that is left to the first read.
  ASSERT_EQ(c->Status(), vqr_status::notOpened);
  double value = 0.0;
  ASSERT_EQ(c->read(1, &value, 0), 0);
  EXPECT_EQ(value, p.value);
}

// A sample can become undefined at two points: by its stored form, and by its scaled value
// exceeding maxValid. So 2e37 with scale 10 reads as undefined, as does u2 65534 with scale 1e35,
// which scales to 32767e35. Minus infinity passes both tests, as neither has a lower bound.
INSTANTIATE_TEST_SUITE_P(
    Codes, ReadSample,
    ::testing::Values(
        ReadCase{"f4_at_threshold", "f4", 1, floatBytes(UNDEF::tUndef), undefined},
        ReadCase{"f4_below_threshold_above_max", "f4", 1, floatBytes(1.4e38f), undefined},
        ReadCase{"f4_scaled_above_max", "f4", 10, floatBytes(2e37f), undefined},
        ReadCase{"f4_infinity", "f4", 1, floatBytes(INFINITY), undefined},
        ReadCase{"f4_nan", "f4", 1, floatBytes(NAN), undefined},
        ReadCase{"f4_minus_infinity", "f4", 1, floatBytes(-INFINITY), -inf},
        ReadCase{"u2_scaled_above_max", "u2", 1e35, std::string("\xFE\xFF"), undefined},
        ReadCase{"u3_marker", "u3", 1, std::string("\xFF\xFF\xFF"), undefined},
        ReadCase{"u4_one_below_marker", "u4", 1, std::string("\xFE\xFF\xFF\xFF"), 2147483647.0}),
    testing_support::namedBy(&ReadCase::label));

TEST(CodeTables, HoldTheFormatsValues) {
  const char* const texts[] = {"u2", "u3", "u4", "f4", "txt"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(chan::cod[i], texts[i]) << i;
  // One entry fewer than the names: txt has a name but no sample size or bases to check here.
  const int sizes[] = {2, 3, 4, 4};
  // The write bases exceed the read bases by one half, which makes cutting the fraction round half
  // up. For u2, -1.5 becomes 32766.0 and reads back as -1, while 1.5 becomes 32769.0 and reads
  // back as 2. An f4 sample is not shifted.
  const double wBases[] = {32767.5, 8388607.5, 2147483647.5, 0.0};
  const double rBases[] = {32767.0, 8388607.0, 2147483647.0, 0.0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(chan::lSize[i], sizes[i]) << i;
    EXPECT_EQ(chan::wBase[i], wBases[i]) << i;
    EXPECT_EQ(chan::rBase[i], rBases[i]) << i;
  }
  // These limits are the markers themselves, all bits set in 2, 3 and 4 bytes, so a stored number
  // is valid only below its limit.
  EXPECT_EQ(chan::tValid[0], 65535u);
  EXPECT_EQ(chan::tValid[1], 16777215u);
  EXPECT_EQ(chan::tValid[2], 4294967295u);
  // Read; update; create (binary 4, in 8, out 16, trunc 32).
  EXPECT_EQ(static_cast<int>(chan::opm[0]), 12);
  // 4 + 8 + 16: without trunc, opening for update keeps the samples already in the file. The
  // standard leaves these bit values to the library, so the sums depend on the platform's choice.
  EXPECT_EQ(static_cast<int>(chan::opm[1]), 28);
  EXPECT_EQ(static_cast<int>(chan::opm[2]), 60);
}

// Used to label failures, where printing the number itself would hide a NaN's payload.
std::uint64_t bitsOf(double d) {
  std::uint64_t v;
  std::memcpy(&v, &d, sizeof v);
  return v;
}

struct Calibration {
  const char* label;
  double scale, sensitivity, base;
};

// The stored float of one value, step by step: the undefined test on x, the scaled value
// y = (x - base) / gain + 0, then y rounded to float if it is at most maxValid.
std::uint32_t storedBits(double x, const Calibration& c) {
  // Tested before scaling, because a large gain would hide the marker: Undef divided by 1e30 is
  // about 2e8, which would be stored as an ordinary sample.
  if (!UNDEF::isValid(x)) return bitsOf(UNDEF::Undef);
  // Adding the zero base is not idle: it turns a result of -0.0 into 0.0, so with the plain
  // calibration an input of -0.0 is stored as four zero bytes.
  const double y = (x - c.base) / (c.scale * c.sensitivity) + chan::wBase[vqr_code::f4];
  // A NaN y fails the comparison and so gets the marker. The bound is applied to the double,
  // before rounding. The cast also selects the float overload of bitsOf; without it the double's
  // 64 bits would be cut to their low 32.
  return y <= UNDEF::maxValid ? bitsOf(static_cast<float>(y)) : bitsOf(UNDEF::Undef);
}

// Inputs at which a vectorised conversion could part from the scalar rule: signs of zero, NaNs,
// both bounds, values out of float range, subnormals and rounding ties. Of the ties, 1 + 2^-24
// rounds down to 1, while 1 + 3 * 2^-24 rounds up to 1 + 2^-22.
std::vector<double> awkwardValues() {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Widened to double, so that nextafter on them moves by one double step; the calls on
  // UNDEF::maxValid itself move by one float step.
  const double maxValid = UNDEF::maxValid, tUndef = UNDEF::tUndef, undef = UNDEF::Undef;
  std::vector<double> v = {
      0.0, -0.0, 1.0, -1.0, 1.25, 0.1, -123456.789, nan, -nan, inf, -inf,
      // Around the largest stored value and the undefined threshold.
      maxValid, -maxValid, std::nextafter(maxValid, inf), std::nextafter(maxValid, 0.0),
      double(std::nextafter(UNDEF::maxValid, 0.0f)), double(std::nextafter(UNDEF::maxValid, 2e38f)),
      (maxValid + double(std::nextafter(UNDEF::maxValid, 2e38f))) / 2, tUndef,
      std::nextafter(tUndef, 0.0), std::nextafter(tUndef, inf), undef, 3e38, -3e38, 1.4e38,
      // Beyond the float range, and the float range's own ends.
      1e300, -1e300, DBL_MAX, -DBL_MAX, double(FLT_MAX), -double(FLT_MAX),
      std::nextafter(double(FLT_MAX), inf), -std::nextafter(double(FLT_MAX), inf),
      // Subnormals of both types, and the smallest normals.
      std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
      DBL_MIN, -DBL_MIN, double(std::numeric_limits<float>::denorm_min()),
      -double(std::numeric_limits<float>::denorm_min()),
      double(std::numeric_limits<float>::denorm_min()) / 2,
      double(std::numeric_limits<float>::denorm_min()) * 0.75, double(FLT_MIN), 1e-40, -1e-40,
      // Halfway between two floats: ties go to even.
      1.0 + std::ldexp(1.0, -24), 1.0 + 3 * std::ldexp(1.0, -24), -(1.0 + std::ldexp(1.0, -24))};
  // A signalling NaN and a negative quiet NaN with a payload, built from their bits because
  // arithmetic could quiet or change them. Both have to end as the one undefined marker, with no
  // trace of sign or payload.
  std::uint64_t signalling = 0x7FF0000000000001ull, negativeNan = 0xFFF8000000000123ull;
  double s, m;
  std::memcpy(&s, &signalling, sizeof s);
  std::memcpy(&m, &negativeNan, sizeof m);
  v.push_back(s);
  v.push_back(m);
  return v;
}

class PackedFloats : public ::testing::TestWithParam<Calibration> {};

TEST_P(PackedFloats, StoreWhatTheOneValueRuleGives) {
  const Calibration& c = GetParam();
  const std::vector<double> values = awkwardValues();
  // A lead of 0 to 3 values moves each awkward value through every lane and the tail.
  for (std::size_t lead = 0; lead < 4; ++lead) {
    // The filler is an ordinary value. There are 49 awkward values, so the four leads make writes
    // of 49 to 52 values, which leave 1, 2, 3 and 0 values after the last full step of four.
    std::vector<double> input(lead, 2.5);
    input.insert(input.end(), values.begin(), values.end());
    TempDir dir;
    chan ch(dir / "rec", 1, vqr_code::f4, 0, vqr_mode::create);
    ch.Scale(c.scale).Sensitivity(c.sensitivity).Base(c.base);
    // One call for the whole input; writing value by value would not exercise the steps of four.
    ASSERT_EQ(ch.write(int(input.size()), input.data()), vqr_status::ok);
    const std::string bytes = readFile(dir / "rec.1");
    // Stops here on a wrong size, since the loop below indexes four bytes per input value.
    ASSERT_EQ(bytes.size(), input.size() * 4);
    for (std::size_t i = 0; i < input.size(); ++i) {
      std::uint32_t got = 0;
      // Assembled low byte first, independent of the host's byte order. Without the cast to
      // unsigned char, a byte such as 0xFF could be sign-extended and set the higher bits too.
      for (std::size_t b = 0; b < 4; ++b)
        got |= std::uint32_t(static_cast<unsigned char>(bytes[i * 4 + b])) << (8 * b);
      char hex[32];
      std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(bitsOf(input[i])));
      EXPECT_EQ(got, storedBits(input[i], c)) << "lead " << lead << ", value bits " << hex;
    }
  }
}

// Two calibrations reach a gain of 1 only as a product, 0.5 * 2 and -1 * -1, so a shortcut for
// unit gain must look at the product and still subtract the base: with base 1e38, 1.4e38 is stored
// as about 4e37. Zero gains give infinities, or NaN for 0 / 0, and a NaN gain or base makes every
// sample undefined.
INSTANTIATE_TEST_SUITE_P(
    Calibrations, PackedFloats,
    ::testing::Values(Calibration{"plain", 1, 1, 0}, Calibration{"minus_zero_base", 1, 1, -0.0},
                      Calibration{"unit_gain_from_factors", 0.5, 2, 0},
                      Calibration{"unit_gain_negative_factors", -1, -1, 0},
                      Calibration{"scaled", 2, 1, 1}, Calibration{"negative_gain", -1, 1, 0},
                      Calibration{"unit_gain_with_base", 1, 1, 1e38},
                      Calibration{"tiny_gain", 1e-30, 1, 0}, Calibration{"huge_gain", 1e30, 1, 0},
                      Calibration{"zero_gain", 0, 1, 0}, Calibration{"minus_zero_gain", -0.0, 1, 5},
                      Calibration{"infinite_gain", INFINITY, 1, 0},
                      Calibration{"nan_gain", NAN, 1, 0}, Calibration{"nan_base", 1, 1, NAN}),
    testing_support::namedBy(&Calibration::label));

}  // namespace
