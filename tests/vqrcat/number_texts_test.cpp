// The numbers in vqrcat's messages come from the inputs' headers, not from the user: each
// is printed in the shortest form that reads back to the same double, so a header's 0.005
// shows as 0.005 and a hand-written header's 17 digits as all of them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/recordings.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::readFile;
using testing_support::TempDir;

struct TextCase {
  const char* label;
  const char* field;  // the calibration key that b's header holds as text
  std::string text;
  std::string message;
};

class NumberTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(NumberTexts, AreTheShortestThatReadBack) {
  TempDir dir;
  recordings::Recording a;
  a.channels = {recordings::channel(1, vqr_code::u2, 0, {1, 2}, "X")};
  a.channels[0].scale = 0.01;
  recordings::Recording b = a;
  b.start = "1 jan 2000 0:0:2";
  ASSERT_TRUE(recordings::write(dir / "a", a));
  ASSERT_TRUE(recordings::write(dir / "b", b));
  // b's key written as the case gives it, as a header written by hand may hold it.
  std::string header = readFile(dir / "b.vqr");
  const std::string key = std::string(" ") + GetParam().field + "{";
  const std::size_t at = header.find(key, header.find("[channel"));
  ASSERT_NE(at, std::string::npos);
  const std::size_t end = header.find('}', at);
  header.replace(at + key.size(), end - at - key.size(), GetParam().text);
  testing_support::writeFile(dir / "b.vqr", header);

  const auto result = testing_support::run(VQRCAT_PATH, {"a", "b", "out"}, dir.path());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "vqrcat: " + GetParam().message + "; --code f4 joins them as floats\n");
  EXPECT_FALSE(testing_support::fileExists(dir / "out.vqr"));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, NumberTexts,
    ::testing::Values(
        TextCase{"a scale of six digits", "scale", "0.005",
                 "b: channel 1: its scale (0.005) is not that of a (0.01)"},
        TextCase{"a base in exponent form", "base", "1e-07",
                 "b: channel 1: its base (1e-07) is not that of a (0)"},
        TextCase{"every digit that a hand-written header gives", "sensitivity",
                 "0.30000000000000004",
                 "b: channel 1: its sensitivity (0.30000000000000004) is not that of a (1)"},
        TextCase{"a large scale", "scale", "123456e10",
                 "b: channel 1: its scale (1.23456e+15) is not that of a (0.01)"}));

}  // namespace
