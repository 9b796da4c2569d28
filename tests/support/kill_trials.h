// Kill trials of a program that writes a recording through the staged writer: it is
// killed (SIGKILL) at random moments of a run over an older output "out" of two
// channels, 1 and 3, and every trial must end with the old output exactly as it was, the
// new one whole, or, killed inside the commit's renames, no header at all; the inputs are
// never touched, and the next run puts the new output in place and leaves nothing of the
// killed one.
#ifndef VQR_TESTS_SUPPORT_KILL_TRIALS_H
#define VQR_TESTS_SUPPORT_KILL_TRIALS_H

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/program_runs.h"
#include "support/recordings.h"
#include "support/test_support.h"

namespace kill_trials {

// The files of dir whose names start with prefix, each with its size and a hash of its
// bytes (short enough to show when a comparison fails).
std::map<std::string, std::string> filesOf(const testing_support::TempDir& dir,
                                           const std::string& prefix);

// Runs program with inputs then "out" in dir (which holds the inputs, named "in...")
// trials times, killed at a random moment of a run each time; the new output has the
// channels 1 .. channels (at most 2).
void run(const std::string& program, const testing_support::TempDir& dir,
         const std::vector<std::string>& inputs, int channels, int trials);

}  // namespace kill_trials

#endif  // VQR_TESTS_SUPPORT_KILL_TRIALS_H
