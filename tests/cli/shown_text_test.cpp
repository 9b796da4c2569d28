// Text from a file as the programs print it: every control character (C0, DEL, C1 by its
// UTF-8 code point) and every byte outside valid UTF-8 as \xHH, all else as it is.
#include "cli/shown_text.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_names.h"

namespace {

using testing_support::case_printing::operator<<;

struct ShownCase {
  const char* label;
  std::string text;
  std::string shown;
  std::string lines;  // with the line feeds kept: "" when the same as shown
};

class Shown : public ::testing::TestWithParam<ShownCase> {};

TEST_P(Shown, EscapesControlsAndBrokenBytesAlone) {
  const ShownCase& c = GetParam();
  EXPECT_EQ(cli::shown(c.text), c.shown);
  EXPECT_EQ(cli::shownLines(c.text), c.lines.empty() ? c.shown : c.lines);
  // Shown text is shown again as it is: a message escaped twice reads as once.
  EXPECT_EQ(cli::shown(c.shown), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Shown,
    ::testing::Values(
        // Kept: printable ASCII, the backslash (a path separator of the format) and valid
        // UTF-8 past C1, up to the last code point.
        ShownCase{"plain", "rec.1", "rec.1", ""},
        ShownCase{"backslash", "C:\\data\\rec.1", "C:\\data\\rec.1", ""},
        ShownCase{"latin_letters", "Z\xC3\xBCrich", "Z\xC3\xBCrich", ""},
        ShownCase{"no_break_space_after_C1",
                  "a\xC2\xA0"
                  "b",
                  "a\xC2\xA0"
                  "b",
                  ""},
        ShownCase{"euro_sign", "\xE2\x82\xAC", "\xE2\x82\xAC", ""},
        ShownCase{"last_code_point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", ""},
        // C0, DEL and C1: what a terminal would obey.
        ShownCase{"escape_sequence", "rec\x1B[2J.1", "rec\\x1B[2J.1", ""},
        ShownCase{"title_change", "\x1B]0;owned\x07", "\\x1B]0;owned\\x07", ""},
        ShownCase{"nul", std::string("a\0b", 3), "a\\x00b", ""},
        ShownCase{"tab_and_return", "a\tb\r", "a\\x09b\\x0D", ""},
        ShownCase{"line_feed", "one\ntwo", "one\\x0Atwo", "one\ntwo"},
        ShownCase{"del", "a\x7F", "a\\x7F", ""},
        ShownCase{"c1_csi",
                  "a\xC2\x9B"
                  "2J",
                  "a\\xC2\\x9B2J", ""},
        ShownCase{"c1_first", "\xC2\x80", "\\xC2\\x80", ""},
        // Not UTF-8: each byte, which an 8-bit terminal could take for C1.
        ShownCase{"lone_csi_byte",
                  "a\x9B"
                  "2J",
                  "a\\x9B2J", ""},
        ShownCase{"latin1_letter", "Z\xFCrich", "Z\\xFCrich", ""},
        ShownCase{"overlong_slash", "\xC0\xAF", "\\xC0\\xAF", ""},
        ShownCase{"overlong_escape", "\xE0\x80\x9B", "\\xE0\\x80\\x9B", ""},
        ShownCase{"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80", ""},
        ShownCase{"past_the_last_code_point", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", ""},
        ShownCase{"cut_short", "a\xE2\x82", "a\\xE2\\x82", ""}, ShownCase{"empty", "", "", ""}),
    testing_support::namedBy(&ShownCase::label));

}  // namespace
