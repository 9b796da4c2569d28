// Jobs numbered 0 .. count - 1 run on several threads, with the outcome of a run that does
// them one after the other and stops at the first failure.
#ifndef VQR_JOBS_IN_ORDER_H
#define VQR_JOBS_IN_ORDER_H

#include <functional>

// What a job gives back: 0 done, anything else a failure that ends the run.
struct JobFailure {
  int index = -1;  // the job that failed, -1 for none
  int result = 0;
};

// Runs job(index, worker) for every index on up to threads threads (at least one; the
// calling thread is one of them, and with one thread no other is started); worker
// (0 .. threads - 1) tells which thread runs the job, so that jobs can keep buffers per
// thread. Jobs are started in index order; once a job has failed, no job after it is
// started, while those before it still run to their end. The result is the failure of
// the smallest index, or none: what one thread doing the jobs in order gives, whatever
// the timing. A job that throws std::bad_alloc fails with outOfMemory. When a thread
// cannot be started, the threads already there do the work.
// prepare, if given, takes what a worker needs for itself (its buffers, say) on the
// worker's own thread: first for worker 0, the calling thread, before any other thread
// is started, then on each started thread. No job starts before every started thread has
// been prepared, so that nothing the threads take for themselves competes with a job. A
// thread whose prepare returns false or throws std::bad_alloc takes no job; where worker
// 0's does, no other thread is started and the calling thread does every job, as one
// thread would.
JobFailure runInOrder(int count, int threads, int outOfMemory,
                      const std::function<int(int index, int worker)>& job,
                      const std::function<bool(int worker)>& prepare = nullptr);

#endif  // VQR_JOBS_IN_ORDER_H
