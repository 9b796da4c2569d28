// The code tables, and float samples written four at a time: every value must get the
// bytes of the one-value rule, in every lane of a step and in the ragged tail alike.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "datafile/chan.h"
#include "datafile/undef.h"
#include "support/test_support.h"

namespace {

using testing_support::readFile;
using testing_support::TempDir;

TEST(CodeTables, HoldTheFormatsValues) {
  const char* const texts[] = {"u2", "u3", "u4", "f4", "txt"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(chan::cod[i], texts[i]) << i;
  const int sizes[] = {2, 3, 4, 4};
  const double wBases[] = {32767.5, 8388607.5, 2147483647.5, 0.0};
  const double rBases[] = {32767.0, 8388607.0, 2147483647.0, 0.0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(chan::lSize[i], sizes[i]) << i;
    EXPECT_EQ(chan::wBase[i], wBases[i]) << i;
    EXPECT_EQ(chan::rBase[i], rBases[i]) << i;
  }
  EXPECT_EQ(chan::tValid[0], 65535u);
  EXPECT_EQ(chan::tValid[1], 16777215u);
  EXPECT_EQ(chan::tValid[2], 4294967295u);
  // Read; update; create (binary 4, in 8, out 16, trunc 32).
  EXPECT_EQ(static_cast<int>(chan::opm[0]), 12);
  EXPECT_EQ(static_cast<int>(chan::opm[1]), 28);
  EXPECT_EQ(static_cast<int>(chan::opm[2]), 60);
}

std::uint32_t bitsOf(float f) {
  std::uint32_t v;
  std::memcpy(&v, &f, sizeof v);
  return v;
}

std::uint64_t bitsOf(double d) {
  std::uint64_t v;
  std::memcpy(&v, &d, sizeof v);
  return v;
}

struct Calibration {
  const char* label;
  double scale, sensitivity, base;
};

void PrintTo(const Calibration& c, std::ostream* os) { *os << c.label; }

// The stored float of one value, step by step: the undefined test on x, the scaled value
// y = (x - base) / gain + 0, then y rounded to float if it is at most maxValid.
std::uint32_t storedBits(double x, const Calibration& c) {
  if (!UNDEF::isValid(x)) return bitsOf(UNDEF::Undef);
  const double y = (x - c.base) / (c.scale * c.sensitivity) + chan::wBase[vqr_code::f4];
  return y <= UNDEF::maxValid ? bitsOf(static_cast<float>(y)) : bitsOf(UNDEF::Undef);
}

std::vector<double> awkwardValues() {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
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
  for (int lead = 0; lead < 4; ++lead) {
    std::vector<double> input(lead, 2.5);
    input.insert(input.end(), values.begin(), values.end());
    TempDir dir;
    chan ch(dir / "rec", 1, vqr_code::f4, 0, vqr_mode::create);
    ch.Scale(c.scale).Sensitivity(c.sensitivity).Base(c.base);
    ASSERT_EQ(ch.write(int(input.size()), input.data()), vqr_status::ok);
    const std::string bytes = readFile(dir / "rec.1");
    ASSERT_EQ(bytes.size(), input.size() * 4);
    for (std::size_t i = 0; i < input.size(); ++i) {
      std::uint32_t got = 0;
      for (int b = 0; b < 4; ++b)
        got |= std::uint32_t(static_cast<unsigned char>(bytes[i * 4 + b])) << (8 * b);
      char hex[32];
      std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(bitsOf(input[i])));
      EXPECT_EQ(got, storedBits(input[i], c)) << "lead " << lead << ", value bits " << hex;
    }
  }
}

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
    [](const ::testing::TestParamInfo<Calibration>& info) { return info.param.label; });

}  // namespace
