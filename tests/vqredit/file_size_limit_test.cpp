// vqredit under a file-size limit (ulimit -f) smaller than the new header: the header's
// write fails and is reported, with status 1, the old header as it was and no temporary
// file left, instead of SIGXFSZ ending the process (status 153) halfway. The shell leaves
// SIGXFSZ at its default, so the program's own handling is what holds.
#include <dirent.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recordings.h"
#include "support/test_support.h"

namespace {

TEST(FileSizeLimit, HeaderWriteReportedAndOldHeaderKept) {
  testing_support::TempDir dir;
  recordings::Recording recording;
  recording.channels = {recordings::channel(1, vqr_code::f4, 0, {1, 2, 3}, "X", "nT")};
  ASSERT_TRUE(recordings::write(dir / "rec", recording));
  const std::string before = testing_support::readFile(dir / "rec.vqr");
  // One block of 512 bytes, less than the new header with this site.
  const auto result = testing_support::runUnderLimit(
      "-f 1", VQREDIT_PATH, {"rec", "--site", std::string(600, 's')}, dir.path());
  EXPECT_EQ(result.exitCode, 1) << "153: ended by SIGXFSZ";
  EXPECT_EQ(result.err, "vqredit: Can't write file : rec.vqr\n");
  EXPECT_EQ(testing_support::readFile(dir / "rec.vqr"), before);
  std::vector<std::string> names;
  if (DIR* entries = ::opendir(dir.path().c_str())) {
    while (const dirent* entry = ::readdir(entries)) names.push_back(entry->d_name);
    ::closedir(entries);
  }
  for (const std::string& name : names)
    EXPECT_TRUE(name == "." || name == ".." || name == "rec.vqr" || name == "rec.1") << name;
}

}  // namespace
