// vqrcat onto another file system than its inputs', where the kernel copies no byte
// between the two (EXDEV) and the library reads the inputs and writes the output: the
// join is the recording that was cut, byte for byte, as a join within one file system is.
#include "support/other_file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recordings.h"
#include "support/test_support.h"

namespace {

using testing_support::readFile;
using testing_support::TempDir;

testing_support::RunResult run(const char* program, const TempDir& dir,
                               const std::vector<std::string>& args) {
  return testing_support::run(program, args, dir.path());
}

TEST(JoinAcrossFileSystems, IsTheRecordingThatWasCut) {
  TempDir dir;
  testing_support::OtherFileSystem other(dir.path());
  if (!other.usable()) VQR_NO_OTHER_FILE_SYSTEM(other);
  recordings::Recording day;
  day.samplingUs = 10000000;
  std::vector<double> t(3000), p(3000);
  for (std::size_t i = 0; i < t.size(); ++i) {
    t[i] = 20 + static_cast<double>(i % 500) * 0.01;
    p[i] = static_cast<double>(i % 300);
  }
  day.channels = {recordings::channel(1, vqr_code::f4, 0, t, "T"),
                  recordings::channel(2, vqr_code::u2, 0, p, "p")};
  ASSERT_TRUE(recordings::write(dir / "day", day));
  std::vector<std::string> parts;
  for (int part = 0; part < 3; ++part) {
    const std::string name = "part" + std::to_string(part);
    ASSERT_EQ(run(VQRCP_PATH, dir,
                  {"day", name, "--from", std::to_string(part * 1000), "--count", "1000"})
                  .exitCode,
              0);
    parts.push_back(dir / name);
  }
  parts.push_back(other / "out");
  const auto result = run(VQRCAT_PATH, dir, parts);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(recordings::values(other / "out") == recordings::values(dir / "day"));
  for (const char* n : {".1", ".2"})
    EXPECT_TRUE(readFile(other / (std::string("out") + n)) ==
                readFile(dir / (std::string("day") + n)))
        << n;
}

}  // namespace
