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
inline pid_t start(const std::string& program, const std::vector<std::string>& args,
                   const std::string& dir, long long fileSizeLimit = 0,
                   const std::string& errPath = "", int* stdoutPipe = nullptr) {
  std::vector<std::string> text = testing_support::commandFor(program);
  text.insert(text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : text) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipeFds[2] = {-1, -1};
  if (stdoutPipe != nullptr && ::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid != 0) {
    if (stdoutPipe != nullptr) {
      ::close(pipeFds[1]);
      *stdoutPipe = pipeFds[0];
    }
    return pid;
  }
  // The child: only async-signal-safe calls until exec.
  const int null = ::open("/dev/null", O_RDWR);
  const int err =
      errPath.empty() ? null : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (null < 0 || err < 0 || (!dir.empty() && ::chdir(dir.c_str()) != 0)) ::_exit(126);
  ::dup2(null, 0);
  ::dup2(stdoutPipe != nullptr ? pipeFds[1] : null, 1);
  ::dup2(err, 2);
  if (fileSizeLimit > 0) {
    ::signal(SIGXFSZ, SIG_DFL);
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(fileSizeLimit);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
  }
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

// The exit status of a child, or 128 + the signal that ended it.
inline int waitFor(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace program_runs

#endif  // VQR_TESTS_SUPPORT_PROGRAM_RUNS_H
