// vqrcp from one file system to another, where the kernel copies no byte between the two
// (EXDEV) and no link can be made, so that the library reads the source and writes the
// copy: a plain copy (both ways), --channels, --count and --move each write the bytes that
// the same run writes within one file system, and a move removes its input only then.
#include "support/other_file_system.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/recordings.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;

using testing_support::namesIn;
using testing_support::readFile;
using testing_support::TempDir;

// Four channels of several sizes and codes, one storing nothing, under base.
void writeRecording(const std::string& base) {
  recordings::Recording recording;
  recording.samplingUs = 10000000;
  std::vector<double> x(5000), t(700);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i % 1000);
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = 0.25 * static_cast<double>(i);
  recording.channels = {recordings::channel(1, vqr_code::u2, 0, x, "X"),
                        recordings::channel(2, vqr_code::f4, 30, t, "T"),
                        recordings::channel(3, vqr_code::f4, 0, {}, "E"),
                        recordings::channel(4, vqr_code::u4, 10, {7, 8, 9}, "W")};
  ASSERT_TRUE(recordings::write(base, recording));
}

// The sample files in dir whose names start with base., by their tail (".1", ...).
std::vector<std::pair<std::string, std::string>> sampleFiles(const std::string& dir,
                                                             const std::string& base) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& name : namesIn(dir))
    if (name.compare(0, base.size() + 1, base + ".") == 0 && name != base + ".vqr")
      files.emplace_back(name.substr(base.size()), readFile(dir + "/" + name));
  return files;
}

struct CrossCase {
  const char* label;
  std::vector<std::string> options;
  bool fromTheOther;  // the input on the other file system, the output here
};

class AcrossFileSystems : public testing::TestWithParam<CrossCase> {};

TEST_P(AcrossFileSystems, WriteTheBytesOfACopyWithinOne) {
  TempDir dir;
  testing_support::OtherFileSystem other(dir.path());
  if (!other.usable()) VQR_NO_OTHER_FILE_SYSTEM(other);
  const CrossCase& c = GetParam();
  const bool move = !c.options.empty() && c.options.front() == "--move";
  // The same run within one file system, of a copy of the input (a move only renames).
  writeRecording(dir / "rec");
  std::vector<std::string> args = {dir / "rec", dir / "same"};
  for (const std::string& option : c.options)
    if (option != "--move") args.push_back(option);
  const auto same = testing_support::run(VQRCP_PATH, args, dir.path());
  ASSERT_EQ(same.exitCode, 0) << same.err;
  const auto expected = sampleFiles(dir.path(), "same");
  const auto values = recordings::values(dir / "same");

  const std::string from = c.fromTheOther ? other.path() : dir.path();
  const std::string to = c.fromTheOther ? dir.path() : other.path();
  if (c.fromTheOther) writeRecording(from + "/rec");
  args = {from + "/rec", to + "/out"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const auto result = testing_support::run(VQRCP_PATH, args, dir.path());
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(sampleFiles(to, "out"), expected);
  EXPECT_TRUE(recordings::values(to + "/out") == values);
  if (move) {
    EXPECT_EQ(sampleFiles(from, "rec").size(), 0u);
  }
  EXPECT_EQ(testing_support::fileExists(from + "/rec.vqr"), !move);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, AcrossFileSystems,
    testing::Values(CrossCase{"plain", {}, false}, CrossCase{"plain_back", {}, true},
                    CrossCase{"channels", {"--channels", "W,1"}, false},
                    CrossCase{"count", {"--from", "40", "--count", "600"}, false},
                    CrossCase{"move", {"--move"}, false}),
    testing_support::namedBy(&CrossCase::label));

}  // namespace
