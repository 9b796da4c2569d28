// How vqrcp, vqrcat and vqredit refuse a run: one line naming the problem on standard
// error, exit 1, nothing on standard output, and every file of the directory as it was.
#ifndef VQR_TESTS_SUPPORT_REFUSAL_CHECKS_H
#define VQR_TESTS_SUPPORT_REFUSAL_CHECKS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recordings.h"
#include "support/test_support.h"

namespace refusal_checks {

// Runs the program at path (which names itself name) in dir with args, and checks that
// it refuses with "NAME: MESSAGE" and leaves dir as it found it.
inline void expectRefused(const testing_support::TempDir& dir, const char* path, const char* name,
                          const std::vector<std::string>& args, const std::string& message) {
  const auto before = recordings::snapshot(dir);
  const auto result = testing_support::run(path, args, dir.path());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, std::string(name) + ": " + message + "\n");
  EXPECT_EQ(recordings::snapshot(dir), before);
}

}  // namespace refusal_checks

#endif  // VQR_TESTS_SUPPORT_REFUSAL_CHECKS_H
