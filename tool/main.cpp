// The vqr2sec program: the conversion, plus what belongs to the process. SIGINT, SIGTERM
// and SIGHUP ask the conversion to stop; once it has removed what it staged, the process
// ends by the same signal, so that its status is the signal's usual one (130, 143, 129).
#include <signal.h>

#include <atomic>

#include "cli/standard_streams.h"
#include "tool/convert.h"

namespace {

std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void requestStop(int signal) { stopSignal.store(signal); }

constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void catchStopSignals() {
  struct sigaction action {};
  action.sa_handler = requestStop;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a call that waits (a read or write of a pipe, a terminal) returns
  // EINTR at the signal, so that the run sees the stop instead of waiting on.
  action.sa_flags = 0;
  for (const int signal : stopSignals) {
    // A signal ignored on entry (nohup, a background job) stays ignored.
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    (void)::sigaction(signal, &action, nullptr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Started with a standard stream closed, a program would print into the next file it
  // opens under that descriptor.
  if (!cli::openMissingStandardStreams()) return 1;
  catchStopSignals();
  // A closed standard output (vqr2sec in out | head -1) must not end the run: its writes
  // then fail, which the conversion ignores, and the exit status says whether the output
  // was committed.
  (void)::signal(SIGPIPE, SIG_IGN);
  // Nor may a file-size limit (ulimit -f): a write past it then fails with EFBIG, and the
  // run reports it and removes what it staged, as for any failed write.
  (void)::signal(SIGXFSZ, SIG_IGN);
  const ExitStatus status = runVqr2sec(argc, argv, stopSignal);
  if (status != exitStopped) return status;
  // What the run printed has gone out (runVqr2sec writes it before it returns); the
  // signal now ends the process.
  const int signal = stopSignal.load();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  return 128 + signal;  // not reached: the signal ends the process
}
