// The command line that vqrcp, vqrcat and vqredit share: --help (or -h) shows the usage
// screen on standard output with exit 0, --version names the program and its version,
// and a usage fault is named on standard error with a pointer to --help and exit 2,
// before the program touches any file. Each program's tests give their own usage line,
// option words and table of faults.
#ifndef VQR_TESTS_SUPPORT_COMMAND_LINE_CHECKS_H
#define VQR_TESTS_SUPPORT_COMMAND_LINE_CHECKS_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/recordings.h"
#include "support/test_support.h"

namespace command_line_checks {

using testing_support::case_printing::operator<<;

// A program of this build: its path and the name it gives itself in its messages.
struct Program {
  const char* path;
  const char* name;
};

// Both help options: exit 0, nothing on standard error, the screen starting with
// usageLine and naming each of words.
inline void expectHelp(const Program& program, const std::string& usageLine,
                       std::initializer_list<const char*> words) {
  testing_support::TempDir dir;
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const auto result = testing_support::run(program.path, {option}, dir.path());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.rfind(usageLine, 0), 0u);
    for (const char* word : words) EXPECT_NE(result.out.find(word), std::string::npos) << word;
  }
}

// --version: "NAME 1.0.0" and exit 0.
inline void expectVersion(const Program& program) {
  testing_support::TempDir dir;
  const auto result = testing_support::run(program.path, {"--version"}, dir.path());
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, std::string(program.name) + " 1.0.0\n");
}

// The arguments of a faulty command line and the problem the program names.
struct UsageCase {
  std::vector<std::string> args;
  const char* problem;
  auto fields() const { return std::tie(args); }
};

// The fault's run in a directory holding a recording "rec" of one channel: exit 2, nothing
// on standard output, "NAME: PROBLEM" and the pointer to --help on standard error, and
// every file of the directory as it was.
inline void expectUsageFault(const Program& program, const UsageCase& fault) {
  testing_support::TempDir dir;
  recordings::Recording recording;
  recording.channels = {recordings::channel(1, vqr_code::f4, 0, {1, 2}, "X", "V")};
  ASSERT_TRUE(recordings::write(dir / "rec", recording));
  const auto before = recordings::snapshot(dir);
  const auto result = testing_support::run(program.path, fault.args, dir.path());
  const std::string name = program.name;
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            name + ": " + fault.problem + "\nTry '" + name + " --help' for more information.\n");
  EXPECT_EQ(recordings::snapshot(dir), before);
}

}  // namespace command_line_checks

#endif  // VQR_TESTS_SUPPORT_COMMAND_LINE_CHECKS_H
