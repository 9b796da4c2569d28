// The library's system calls (datafile/internal/system_calls.h) swapped for ones that
// count themselves and fail the k-th call with EIO, or end the process there as a kill
// would, for the k-th-call fault tests: the narrow face of system_call_hooks.h.
// The staged writer's temporary files are unnamed ones (where the file system has them)
// or named ones: FailCall takes the kind, so that both are tried.
#ifndef VQR_TESTS_SUPPORT_FAILING_CALLS_H
#define VQR_TESTS_SUPPORT_FAILING_CALLS_H

#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "support/system_call_hooks.h"

namespace failing_calls {

using Fault = system_call_hooks::Fault;
constexpr int killedStatus = system_call_hooks::killedStatus;

// What the calls did: each call as "name argument", in order, and the one that failed
// ("" when none did).
struct Log {
  std::vector<std::string> calls;
  std::string failed;
};

// The calls of the latest FailCall, as they are now (read it from the thread that runs
// the calls, or after they ended).
inline const Log& log() {
  static Log current;
  system_call_hooks::detail::State& s = system_call_hooks::detail::state();
  const std::lock_guard<std::mutex> hold(s.lock);
  current.calls = s.texts;
  current.failed = s.failed;
  return current;
}

// While it lives, call k (from 1) fails, or ends the process; k past the last call: none
// does. named: the staged writer finds no unnamed files and makes named ones.
class FailCall {
 public:
  explicit FailCall(int k, bool named = false, Fault fault = Fault::fails) {
    hooks.failAt(k, fault);
    // What a failed or killed run leaves is read back from the page cache: its syncs
    // need not wait for the disk, which makes a table of every call take seconds.
    hooks.withoutDiskSyncs();
    if (named) hooks.withoutUnnamedFiles();
  }
  FailCall(const FailCall&) = delete;
  FailCall& operator=(const FailCall&) = delete;

 private:
  system_call_hooks::Hooks hooks;
};

// Runs work, which returns an exit status, in a child process that its k-th call ends as
// a SIGKILL just before that call would; returns the child's exit status: killedStatus
// where it got that far, work's own where it made fewer calls (k is past its last), -1
// where no child could be made or it did not exit.
template <typename Work>
int exitOfRunKilledBefore(int k, bool named, const Work& work) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const FailCall kill(k, named, Fault::kills);
    ::_exit(work());
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Whether the call that failed is of this kind ("createAt", "renameAt", ...).
inline bool failedIs(const std::string& kind) {
  const std::string& failed = log().failed;
  return failed.compare(0, kind.size() + 1, kind + " ") == 0 || failed == kind;
}

}  // namespace failing_calls

#endif  // VQR_TESTS_SUPPORT_FAILING_CALLS_H
