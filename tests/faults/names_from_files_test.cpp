// Names from a file are shown, not obeyed: a header whose channel name, comment and
// sample-file name hold escape sequences (a terminal's title change, a clear screen, a
// C1 control) reaches no program's output raw. Every program prints them as \xHH, in its
// messages and in vqrdump's description, where a comment's line feeds stay its
// continuation lines; vqr2sec prints no name from the file at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/recordings.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::readFile;
using testing_support::TempDir;

// The sample file's name in the header: a title change, and a C1 control in UTF-8.
const std::string hostileFile = "rec\x1B]0;owned\x07\xC2\x9B.1";
const std::string shownFile = "rec\\x1B]0;owned\\x07\\xC2\\x9B.1";

// rec.vqr in dir: channel 1 named with a colour change, its comment two lines, and its
// samples under the hostile name, which is missing; rec.1 is missing too.
void writeHostile(const TempDir& dir) {
  recordings::Recording r;
  auto c = recordings::channel(1, vqr_code::f4, 0, {1, 2, 3}, "A\x1B[31m", "V\x7F");
  c.comment = "first\nsecond\x1B[2J";
  r.channels = {c};
  ASSERT_TRUE(recordings::write(dir / "rec", r));
  std::string header = readFile(dir / "rec.vqr");
  const std::string own = "file{rec.1}";
  header.replace(header.find(own), own.size(), "file{" + hostileFile + "}");
  testing_support::writeFile(dir / "rec.vqr", header);
  ASSERT_EQ(::remove((dir / "rec.1").c_str()), 0);
}

// Whether text holds a control character: C0 but the line feed, DEL, or C1 in UTF-8.
bool holdsControl(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
      return true;
  }
  return false;
}

struct NamesCase {
  const char* label;
  const char* program;
  std::vector<std::string> args;
  std::string err;  // standard error, exactly
};

class NamesFromAFile : public ::testing::TestWithParam<NamesCase> {};

TEST_P(NamesFromAFile, AreShownEscaped) {
  TempDir dir;
  writeHostile(dir);
  const NamesCase& c = GetParam();
  const testing_support::RunResult run = testing_support::run(c.program, c.args, dir.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, c.err);
  EXPECT_FALSE(holdsControl(run.out)) << run.out;
  EXPECT_FALSE(holdsControl(run.err)) << run.err;
}

const std::string missing = ": rec: channel 1: its sample file " + shownFile + " is missing\n";

INSTANTIATE_TEST_SUITE_P(
    Programs, NamesFromAFile,
    ::testing::Values(NamesCase{"vqrdump", VQRDUMP_PATH, {"rec"}, "vqrdump" + missing},
                      NamesCase{
                          "vqrdump_stats", VQRDUMP_PATH, {"--stats", "rec"}, "vqrdump" + missing},
                      NamesCase{"vqrcp", VQRCP_PATH, {"rec", "out"}, "vqrcp" + missing},
                      NamesCase{"vqrcat", VQRCAT_PATH, {"rec", "out"}, "vqrcat" + missing},
                      NamesCase{"vqredit_fix_name",
                                VQREDIT_PATH,
                                {"--fix-name", "rec"},
                                "vqredit: Missing sample files : " + shownFile + "\n"},
                      // Its messages name only what its command line gave.
                      NamesCase{"vqr2sec", VQR2SEC_PATH, {"rec", "out"}, "Data reading error\n"}),
    testing_support::namedBy(&NamesCase::label));

// The description shows every text of the header escaped; the comment keeps its lines.
TEST(NamesFromAFile, AreShownEscapedInTheDescription) {
  TempDir dir;
  writeHostile(dir);
  const testing_support::RunResult run = testing_support::run(VQRDUMP_PATH, {"rec"}, dir.path());
  EXPECT_FALSE(holdsControl(run.out)) << run.out;
  EXPECT_NE(run.out.find("A\\x1B[31m"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("V\\x7F"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(shownFile), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("channel 1 comment  first\n                   second\\x1B[2J\n"),
            std::string::npos)
      << run.out;
}

// vqredit --fix-name prints each "file" key it rewrites, the old name shown escaped.
TEST(NamesFromAFile, AreShownEscapedInTheKeysRewritten) {
  TempDir dir;
  writeHostile(dir);
  testing_support::writeFile(dir / "rec.1", std::string(12, '\0'));
  const testing_support::RunResult run =
      testing_support::run(VQREDIT_PATH, {"--fix-name", "rec"}, dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "channel 1 file : " + shownFile + " -> rec.1\n");
}

}  // namespace
