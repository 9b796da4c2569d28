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
void expectHelp(const Program& program, const std::string& usageLine,
                std::initializer_list<const char*> words);

// --version: "NAME 1.0.0" and exit 0.
void expectVersion(const Program& program);

// The arguments of a faulty command line and the problem the program names.
struct UsageCase {
  std::vector<std::string> args;
  const char* problem;
  auto fields() const { return std::tie(args); }
};

// The fault's run in a directory holding a recording "rec" of one channel: exit 2, nothing
// on standard output, "NAME: PROBLEM" and the pointer to --help on standard error, and
// every file of the directory as it was.
void expectUsageFault(const Program& program, const UsageCase& fault);

}  // namespace command_line_checks

#endif  // VQR_TESTS_SUPPORT_COMMAND_LINE_CHECKS_H
