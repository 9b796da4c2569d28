// The one comparison of channel descriptions (vqredit's read-back, vqrcat's inputs): each
// field that differs is named, the first in the comparison's order, and only among the
// fields asked for.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "datafile/chan.h"
#include "support/case_names.h"

namespace {

using testing_support::case_printing::operator<<;

struct FieldCase {
  const char* label;
  ChannelField field;
  std::function<void(chan&)> change;
};

class Field : public ::testing::TestWithParam<FieldCase> {};

TEST_P(Field, IsTheOneNamed) {
  chan a("rec", 1, vqr_code::u2, 0, vqr_mode::create);
  chan b("rec", 1, vqr_code::u2, 0, vqr_mode::create);
  EXPECT_EQ(channelDifference(a, b, ~0u), ChannelField::none);
  chan changed("rec", 1, vqr_code::u2, 0, vqr_mode::create);
  GetParam().change(changed);
  EXPECT_EQ(channelDifference(a, changed, ~0u), GetParam().field);
  EXPECT_EQ(channelFieldName(GetParam().field), std::string(GetParam().label));
  // Not asked for: no difference.
  EXPECT_EQ(channelDifference(a, changed, ~channelFields(GetParam().field)), ChannelField::none);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, Field,
    ::testing::Values(
        FieldCase{"name", ChannelField::name, [](chan& c) { c.Name("X"); }},
        FieldCase{"unit", ChannelField::unit, [](chan& c) { c.Unit("V"); }},
        FieldCase{"comment", ChannelField::comment, [](chan& c) { c.Comment("c"); }},
        FieldCase{"scale", ChannelField::scale, [](chan& c) { c.Scale(0.5); }},
        FieldCase{"sensitivity", ChannelField::sensitivity, [](chan& c) { c.Sensitivity(2); }},
        // A value that a header would round is a changed value.
        FieldCase{"base", ChannelField::base, [](chan& c) { c.Base(1e-300); }},
        FieldCase{"rotation", ChannelField::rotation, [](chan& c) { c.Rotation(90); }},
        FieldCase{"delay", ChannelField::delay, [](chan& c) { c.Delay(DT::time(1)); }},
        FieldCase{"length", ChannelField::length, [](chan& c) { c.adopt(3); }}),
    testing_support::namedBy(&FieldCase::label));

// The fields that need a channel made otherwise, and the order of the comparison: the
// first field that differs is the one named.
TEST(Fields, NumberCodeOffsetFileAndTheirOrder) {
  const chan a("rec", 1, vqr_code::u2, 0, vqr_mode::create);
  EXPECT_EQ(channelDifference(a, chan("rec", 2, vqr_code::u2, 0, vqr_mode::create), ~0u),
            ChannelField::channel);
  EXPECT_EQ(channelDifference(a, chan("rec", 1, vqr_code::f4, 0, vqr_mode::create), ~0u),
            ChannelField::code);
  EXPECT_EQ(channelDifference(a, chan("rec", 1, vqr_code::u2, 4, vqr_mode::create), ~0u),
            ChannelField::offset);
  const chan elsewhere("copy", 1, vqr_code::u2, 0, vqr_mode::create);
  EXPECT_EQ(channelDifference(a, elsewhere, ~0u), ChannelField::file);
  EXPECT_EQ(channelDifference(a, elsewhere, describedChannelFields), ChannelField::none);
  chan several("rec", 1, vqr_code::f4, 0, vqr_mode::create);
  several.Unit("V").Scale(2);
  EXPECT_EQ(channelDifference(a, several, ~0u), ChannelField::unit);
  EXPECT_EQ(channelDifference(
                a, several, channelFields(ChannelField::scale) | channelFields(ChannelField::code)),
            ChannelField::code);
}

}  // namespace
