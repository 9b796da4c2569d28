// Numbers in vqredit's header text: the header keeps the format's six significant digits,
// also in what --dry-run shows. (Its messages show values as the user wrote them; see
// edit_test.cpp.)
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/recordings.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::TempDir;

struct HeaderTextCase {
  const char* label;
  std::vector<std::string> options;  // after "--channel 1"
  std::string key;                   // the key line that the new header holds
};

class HeaderTexts : public ::testing::TestWithParam<HeaderTextCase> {};

TEST_P(HeaderTexts, KeepSixSignificantDigits) {
  TempDir dir;
  recordings::Recording recording;
  recording.channels = {recordings::channel(1, vqr_code::u2, 0, {1, 2}, "X")};
  ASSERT_TRUE(recordings::write(dir / "rec", recording));
  std::vector<std::string> args = {"rec", "--channel", "1"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  args.push_back("--dry-run");
  const auto dry = testing_support::run(VQREDIT_PATH, args, dir.path());
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_NE(dry.out.find("\n " + GetParam().key + "\n"), std::string::npos) << dry.out;
  args.pop_back();
  ASSERT_EQ(testing_support::run(VQREDIT_PATH, args, dir.path()).exitCode, 0);
  EXPECT_EQ(testing_support::readFile(dir / "rec.vqr"), dry.out);
}

INSTANTIATE_TEST_SUITE_P(
    Values, HeaderTexts,
    ::testing::Values(HeaderTextCase{"a scale", {"--scale", "0.005"}, "scale{0.005}"},
                      HeaderTextCase{"six digits", {"--scale", "0.00512346"}, "scale{0.00512346}"},
                      HeaderTextCase{"a small base", {"--base", "1e-7"}, "base{1e-07}"},
                      HeaderTextCase{"a large sensitivity",
                                     {"--sensitivity", "123456e3"},
                                     "sensitivity{1.23456e+08}"}));

}  // namespace
