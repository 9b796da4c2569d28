// The digits of a stored sample: SampleDigits against a brute-force search, for every
// sample code under a table of calibrations, and what --csv and --stats print with them.
#include "vqrdump/sample_digits.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "datafile/undef.h"
#include "support/case_names.h"
#include "support/data_files.h"
#include "support/test_support.h"
#include "vqrdump/dump_fixture.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::TempDir;
using testing_support::writeFile;

std::string shortest(double x) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, x).ptr);
}

std::uint32_t storedOf(const chan& c, double x) {
  unsigned char bytes[4] = {0, 0, 0, 0};
  c.encode(1, &x, bytes);
  return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
         std::uint32_t(bytes[3]) << 24;
}

// Doubles in their order as 64-bit keys, so that a bisection can walk between them.
long long keyOf(double x) {
  long long bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits < 0 ? std::numeric_limits<long long>::min() - bits : bits;
}
double ofKey(long long key) {
  const long long bits = key < 0 ? std::numeric_limits<long long>::min() - key : key;
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// The end, towards `step`'s sign, of the stretch of finite doubles around v that all
// store as s: a gallop, then a bisection.
double stretchEnd(const chan& c, double v, std::uint32_t s, int direction) {
  const long long limit = keyOf(direction > 0 ? std::numeric_limits<double>::max()
                                              : -std::numeric_limits<double>::max());
  long long in = keyOf(v);
  long long out = in;
  // Distances between keys span up to 2^64 - 1, so they are taken unsigned.
  const auto distance = [](long long from, long long to) {
    return static_cast<unsigned long long>(to) - static_cast<unsigned long long>(from);
  };
  unsigned long long step = 1;
  for (;;) {
    // Steps that stop at the limit instead of passing the 64-bit range.
    const unsigned long long room = direction > 0 ? distance(in, limit) : distance(limit, in);
    const long long next = room <= step
                               ? limit
                               : static_cast<long long>(static_cast<unsigned long long>(in) +
                                                        (direction > 0 ? step : 0 - step));
    if (storedOf(c, ofKey(next)) != s) {
      out = next;
      break;
    }
    in = next;
    if (in == limit) return ofKey(in);
    step *= 2;
  }
  while ((out > in ? distance(in, out) : distance(out, in)) > 1) {
    const long long mid = in / 2 + out / 2 + (in % 2 + out % 2) / 2;
    (storedOf(c, ofKey(mid)) == s ? in : out) = mid;
  }
  return ofKey(in);
}

// The text the rule asks for, by search over the decimals of few digits in the stretch
// [lo, hi] of doubles that store as s: the shortest text, then the nearest to v.
std::string bruteForce(const chan& c, double v, std::uint32_t s) {
  if (!std::isfinite(v) || storedOf(c, v) != s) return shortest(v);
  const double lo = stretchEnd(c, v, s, -1), hi = stretchEnd(c, v, s, 1);
  if (lo <= 0 && hi >= 0) {
    // A stretch around zero holds "0": no text is shorter, but another digit may be nearer.
    std::string best = "0";
    for (int digit = 1; digit <= 9; ++digit)
      if (storedOf(c, digit) == s && std::abs(digit - v) < std::abs(std::stod(best) - v))
        best = std::to_string(digit);
    return best;
  }
  const double sign = v < 0 ? -1 : 1;
  const double small = std::min(std::abs(lo), std::abs(hi)),
               large = std::max(std::abs(lo), std::abs(hi));
  // More digits give a text as short only as an integer ending in zeros (982872900 and
  // 982872896): the search goes on while the digits alone are no longer than the best.
  std::string best;
  double bestDistance = 0;
  for (int digits = 1; digits <= 17; ++digits) {
    if (!best.empty() && static_cast<std::size_t>(digits) > best.size()) break;
    const long long first = static_cast<long long>(std::pow(10.0L, digits - 1));
    const int top = static_cast<int>(std::floor(std::log10(large))) - digits + 2;
    const int bottom = static_cast<int>(std::floor(std::log10(small))) - digits;
    for (int exponent = top; exponent >= bottom; --exponent) {
      // A text of these digits at this exponent is at least this long (fixed or exponent
      // form, sign included): no use to look further where the best is shorter.
      const int fixed =
          exponent >= 0 ? digits + exponent : (digits + exponent > 0 ? digits + 1 : 2 - exponent);
      const int least = std::min(fixed, digits + 4) + (sign < 0 ? 1 : 0);
      if (!best.empty() && static_cast<std::size_t>(least) > best.size()) continue;
      const long double unit = std::pow(10.0L, exponent);
      const long long from = std::max<long long>(first, static_cast<long long>(small / unit) - 2);
      const long long to =
          std::min<long long>(10 * first - 1, static_cast<long long>(large / unit) + 2);
      for (long long k = from; k <= to; ++k) {
        const std::string decimal =
            (sign < 0 ? "-" : "") + std::to_string(k) + "e" + std::to_string(exponent);
        double x;
        std::from_chars(decimal.data(), decimal.data() + decimal.size(), x);
        if (storedOf(c, x) != s) continue;
        const std::string text = shortest(x);
        const double distance = std::abs(x - v);
        if (best.empty() || text.size() < best.size() ||
            (text.size() == best.size() && distance < bestDistance)) {
          best = text;
          bestDistance = distance;
        }
      }
    }
  }
  return best.empty() ? shortest(v) : best;
}

struct Calibration {
  const char* name;
  double scale, sensitivity, base;
};

const char* const codes[] = {"u2", "u3", "u4", "f4"};

class Digits : public ::testing::TestWithParam<Calibration> {};

// Samples of every code: random ones and the ends of each code's range, read back through
// the library; each value's text equals the brute force's, and it stores as its sample.
TEST_P(Digits, MatchTheBruteForceForEveryCode) {
  const Calibration& cal = GetParam();
  TempDir dir;
  std::vector<data_files::Channel> unused;
  std::mt19937 random(12345);
  for (int code = 0; code < 4; ++code) {
    const int size = code == 3 ? 4 : code + 2;
    std::vector<std::uint32_t> samples;
    if (code < 3) {
      const std::uint32_t marker = chan::tValid[code];
      const std::uint32_t middle = static_cast<std::uint32_t>(chan::rBase[code]);
      samples = {0, 1, 2, middle - 1, middle, middle + 1, marker - 2, marker - 1};
      for (int i = 0; i < 250; ++i)
        samples.push_back(static_cast<std::uint32_t>(random() % marker));
      for (int i = 0; i < 100; ++i)
        samples.push_back(middle - 500 + static_cast<std::uint32_t>(random() % 1000));
    } else {
      for (float f : {0.0f, -0.0f, 1.0f, 3.16f, 0.1f, -2.5e-7f, 1e-45f, 9.9e37f, -3e38f,
                      std::numeric_limits<float>::min(), 16777217.0f, 21.37f}) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        samples.push_back(bits);
      }
      for (int i = 0; i < 400; ++i) {
        const std::uint32_t bits = static_cast<std::uint32_t>(random());
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (std::isfinite(f) && f < UNDEF::tUndef) samples.push_back(bits);
      }
    }
    const std::string base = std::string("c") + codes[code];
    const std::string extra = " scale{" + shortest(cal.scale) + "}\n sensitivity{" +
                              shortest(cal.sensitivity) + "}\n base{" + shortest(cal.base) + "}\n";
    const int n = static_cast<int>(samples.size());
    writeFile(dir / (base + ".vqr"), dump_test::header(base, "01.01.2000 00:00:00", "1s",
                                                       {{1, codes[code], 0, n, "v", "", extra}}));
    writeFile(dir / (base + ".1"), data_files::stored(samples, size));
    ivqr file(dir / base);
    ASSERT_EQ(file.Status(), vqr_status::ok) << base;
    std::vector<double> values(samples.size());
    ASSERT_EQ(file.Chan(0)->read<double>(n, values.data(), 0), vqr_status::ok);
    vqrdump::SampleDigits digits(*file.Chan(0), 64);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const double v = values[i];
      if (!UNDEF::isValid(v)) continue;
      const std::string text = digits.text(v);
      const std::string expected = bruteForce(*file.Chan(0), v, samples[i]);
      if (text != expected) {
        // Two texts exactly as near (8191.7 and 8191.8 around 8191.75) are a tie that the
        // doubles' rounding may tell apart either way; both must store as the sample.
        double a, b;
        std::from_chars(text.data(), text.data() + text.size(), a);
        std::from_chars(expected.data(), expected.data() + expected.size(), b);
        ASSERT_EQ(text.size(), expected.size())
            << codes[code] << " sample " << samples[i] << ": " << text << " or " << expected;
        ASSERT_EQ(storedOf(*file.Chan(0), a), storedOf(*file.Chan(0), b)) << text;
        ASSERT_NEAR(std::abs(a - v), std::abs(b - v), 1e-9 * std::abs(v))
            << codes[code] << " sample " << samples[i] << " value " << shortest(v) << ": " << text
            << " or " << expected;
      }
      if (storedOf(*file.Chan(0), v) == samples[i]) {
        double back;
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(storedOf(*file.Chan(0), back), samples[i]) << text;
      }
    }
  }
}

struct ZeroPoint {
  const char* name;
  const char* code;
  const char* base;
  const char* text;  // the nearest of the one-character texts
};

class NearestDigit : public ::testing::TestWithParam<ZeroPoint> {};

// A channel of scale 10 stores every value within 5 of its base as the zero point's sample:
// of the one-digit texts there the nearest is shown, not 0.
TEST_P(NearestDigit, AtTheZeroPoint) {
  const ZeroPoint& z = GetParam();
  TempDir dir;
  const int code = std::string(z.code) == "u2" ? 0 : std::string(z.code) == "u3" ? 1 : 2;
  const std::uint32_t middle = static_cast<std::uint32_t>(chan::rBase[code]);
  writeFile(dir / "z.vqr",
            dump_test::header(
                "z", "01.01.2000 00:00:00", "1s",
                {{1, z.code, 0, 1, "v", "", std::string(" scale{10}\n base{") + z.base + "}\n"}}));
  writeFile(dir / "z.1", data_files::stored({middle}, code + 2));
  const auto result = dump_test::vqrdump(dir, {"z", "--csv", "--time", "native"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, std::string("time,v\n01.01.2000 00:00:00.000000,") + z.text + "\n");
}

INSTANTIATE_TEST_SUITE_P(ModelCases, NearestDigit,
                         ::testing::Values(ZeroPoint{"u2_above", "u2", "1.4", "1"},
                                           ZeroPoint{"u3_above", "u3", "1.4", "1"},
                                           ZeroPoint{"u4_above", "u4", "1.4", "1"},
                                           ZeroPoint{"u2_high", "u2", "4.6", "5"},
                                           ZeroPoint{"u2_below", "u2", "-1.4", "0"},
                                           ZeroPoint{"u4_below", "u4", "-0.4", "0"}),
                         testing_support::namedBy(&ZeroPoint::name));

INSTANTIATE_TEST_SUITE_P(
    Calibrations, Digits,
    ::testing::Values(Calibration{"plain", 1, 1, 0}, Calibration{"tenth", 0.1, 1, 0},
                      Calibration{"hundredth", 0.01, 1, 0}, Calibration{"third", 1.0 / 3, 1, 0},
                      Calibration{"negative", -0.25, 1, 0},
                      Calibration{"negative_with_base", 2, -0.05, 1013.25},
                      Calibration{"kelvin", 0.01, 1, 273.15}, Calibration{"huge", 1e30, 3, 0},
                      Calibration{"tiny", 1e-30, 1, 0}, Calibration{"coarse", 100, 1, 5},
                      Calibration{"sensitivity", 1, 0.001, -40},
                      Calibration{"zero_point_above", 10, 1, 1.4},
                      Calibration{"zero_point_below", 10, 1, -1.4}),
    testing_support::namedBy(&Calibration::name));

}  // namespace
