// vqrcp and vqrcat under a file-size limit: a run that cannot write a file of its output
// fails with one line naming it, removes what it staged and leaves the older output under
// the name, like every other file of the directory, exactly as it was.
#ifndef VQR_TESTS_SUPPORT_FILE_SIZE_LIMIT_CHECKS_H
#define VQR_TESTS_SUPPORT_FILE_SIZE_LIMIT_CHECKS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_runs.h"
#include "support/recordings.h"
#include "support/test_support.h"

namespace file_size_limit_checks {

// Puts an older output "out" (one channel) into dir beside the inputs there, runs the
// program at path (which names itself name) in dir with args under a file-size limit of
// limit bytes, and checks how it ends: exit 1, "NAME: MESSAGE" alone on standard error,
// and the directory as it was before the run.
inline void expectFailureLeavesTheOldOutput(const testing_support::TempDir& dir, const char* path,
                                            const char* name, const std::vector<std::string>& args,
                                            long long limit, const char* message) {
  recordings::Recording old;
  old.site = "old";
  old.channels = {recordings::channel(1, vqr_code::f4, 0, {1, 2, 3}, "old")};
  ASSERT_TRUE(recordings::write(dir / "out", old));
  const auto before = recordings::snapshot(dir);

  const pid_t pid = program_runs::start(path, args, dir.path(), limit, dir / "err.txt");
  ASSERT_GT(pid, 0);
  EXPECT_EQ(program_runs::waitFor(pid), 1);
  EXPECT_EQ(testing_support::readFile(dir / "err.txt"), std::string(name) + ": " + message + "\n");
  auto after = recordings::snapshot(dir);
  after.erase("err.txt");
  EXPECT_EQ(after, before);
}

}  // namespace file_size_limit_checks

#endif  // VQR_TESTS_SUPPORT_FILE_SIZE_LIMIT_CHECKS_H
