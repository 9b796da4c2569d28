// Instants written one after another: the text of instantText for every form, across
// midnights, month and year ends, before 1970 and at the calendar's far ends.
#include "cli/instant_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "support/case_names.h"

namespace {

using cli::TimeForm;
using testing_support::case_printing::operator<<;

struct FormCase {
  const char* label;
  cli::InstantForm form;
};

class WrittenInstants : public ::testing::TestWithParam<FormCase> {};

TEST_P(WrittenInstants, AsInstantTextGivesThem) {
  const long long day = DT::usPerDay;
  std::mt19937_64 random(11);
  // Steps from a microsecond to several days, so that one writer meets the same day
  // again, the next day, and days far apart.
  const long long steps[] = {1, 999999, 1000000, 59000000, day - 1, day, day + 1, 40 * day};
  for (const char* startText :
       {"31.12.1969 23:59:58", "28.02.2024 23:00:00", "31.12.1999 23:59:59.999990",
        "01.01.0001 00:00:00", "30.12.9999 00:00:00", "01.03.0000 00:00:00"}) {
    const DT::date start{std::string(startText)};
    ASSERT_TRUE(start.good()) << startText;
    cli::InstantWriter writer(GetParam().form);
    std::string written, expected;
    long long count = start.count();
    for (int i = 0; i < 400; ++i) {
      const DT::date when(count);
      writer.append(written, when);
      written += ',';
      expected += cli::instantText(when, GetParam().form) + ',';
      count += steps[random() % (sizeof steps / sizeof steps[0])];
    }
    EXPECT_EQ(written, expected) << startText;
  }
}

TEST_P(WrittenInstants, NothingForAnUndefinedInstant) {
  cli::InstantWriter writer(GetParam().form);
  std::string text = "x";
  writer.append(text, DT::date());
  EXPECT_EQ(text, "x");
}

INSTANTIATE_TEST_SUITE_P(Forms, WrittenInstants,
                         ::testing::Values(FormCase{"native", TimeForm::native},
                                           FormCase{"iso", TimeForm::iso},
                                           FormCase{"iso_whole_seconds", {TimeForm::iso, 0}},
                                           FormCase{"iso_milliseconds", {TimeForm::iso, 3}},
                                           FormCase{"epoch", TimeForm::epoch}),
                         testing_support::namedBy(&FormCase::label));

}  // namespace
