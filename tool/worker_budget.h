// How many worker threads a conversion can give what they need, under the process's
// limits (ulimit -v, ulimit -n) as they stand before the channels start. A conversion on
// fewer threads prints, writes and returns the same; one that started more threads than
// the limits allow would instead fail in whichever thread came short, depending on the
// timing. One worker is always affordable: what it lacks is what a one-thread run lacks,
// and it meets that as such a run does.
#ifndef VQR_TOOL_WORKER_BUDGET_H
#define VQR_TOOL_WORKER_BUDGET_H

#include <cstddef>
#include <functional>

#include "jobs/file_budget.h"

struct WorkerNeeds {
  // Files each worker holds open at once.
  int files = 0;
  // Bytes of buffers each worker holds when there are workers of them.
  std::function<std::size_t(int workers)> bufferBytes;
};

// The most workers, 1 .. wanted, for which all of this can be had now: needs.files open
// files each; needs.bufferBytes(workers) bytes each, plus a margin for what a job
// allocates; and for each worker beyond the first a thread (its stack, and the heap that
// the C library may reserve for a thread of its own). Found by taking the files and the
// address space and giving them back at once: nothing else in the process takes any while
// the channels are converted.
int affordableWorkers(int wanted, const WorkerNeeds& needs);

// Each of the two checks alone, for the tests: the workers for which needs.files open
// files each can be had (jobs/file_budget.h), and those whose address space can.
int workersWithMemory(int wanted, const std::function<std::size_t(int workers)>& bufferBytes);

#endif  // VQR_TOOL_WORKER_BUDGET_H
