// Runs of a program of this build that a test ends or limits: started in the background
// with a file-size limit if asked, killed at a chosen moment, waited for.
#ifndef VQR_TESTS_SUPPORT_PROGRAM_RUNS_H
#define VQR_TESTS_SUPPORT_PROGRAM_RUNS_H

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace program_runs {

// Starts program with args in dir (or the current directory when dir is empty), standard
// input and output on /dev/null and standard error into errPath (or /dev/null). A
// positive fileSizeLimit becomes RLIMIT_FSIZE (root is held to it too), with SIGXFSZ at
// its default, which would end the process: the programs ignore it themselves, so that
// a write past the limit fails (EFBIG) and is reported. With stdoutPipe, standard output
// goes to a pipe whose reading end is stored there (the caller closes it), so that the
// caller can follow the run's lines. Returns the child's pid, or -1.
pid_t start(const std::string& program, const std::vector<std::string>& args,
            const std::string& dir, long long fileSizeLimit = 0, const std::string& errPath = "",
            int* stdoutPipe = nullptr);

// The exit status of a child, or 128 + the signal that ended it.
int waitFor(pid_t pid);

}  // namespace program_runs

#endif  // VQR_TESTS_SUPPORT_PROGRAM_RUNS_H
