// The background runs of program_runs.h.
#include "support/program_runs.h"

namespace program_runs {

pid_t start(const std::string& program, const std::vector<std::string>& args,
            const std::string& dir, long long fileSizeLimit, const std::string& errPath,
            int* stdoutPipe) {
  std::vector<std::string> text = testing_support::commandFor(program);
  text.insert(text.end(), args.begin(), args.end());
  // argv points into the strings of text, so text must stay unchanged until exec. Both are built
  // before the fork because allocating in the child would not be async-signal-safe.
  std::vector<char*> argv;
  for (std::string& a : text) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipeFds[2] = {-1, -1};
  // O_CLOEXEC closes both original ends at exec; the copy dup2 puts on descriptor 1 lacks the flag
  // and stays open.
  if (stdoutPipe != nullptr && ::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid != 0) {
    // The parent must drop its write end, or a reader would never see end of file.
    if (stdoutPipe != nullptr) {
      ::close(pipeFds[1]);
      *stdoutPipe = pipeFds[0];
    }
    return pid;
  }
  // The child: only async-signal-safe calls until exec.
  const int null = ::open("/dev/null", O_RDWR);
  // Opened before the chdir, so a relative errPath is resolved against the caller's directory, not
  // dir.
  const int err =
      errPath.empty() ? null : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (null < 0 || err < 0 || (!dir.empty() && ::chdir(dir.c_str()) != 0)) ::_exit(126);
  ::dup2(null, 0);
  ::dup2(stdoutPipe != nullptr ? pipeFds[1] : null, 1);
  ::dup2(err, 2);
  if (fileSizeLimit > 0) {
    ::signal(SIGXFSZ, SIG_DFL);
    struct rlimit limit;
    // Lowering the hard limit too keeps an unprivileged program from raising it again.
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(fileSizeLimit);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
  }
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

int waitFor(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // As a shell reports it: SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace program_runs
