#include "vqrdump/read_threads.h"

#include <limits>

#include "jobs/cpu_count.h"
#include "jobs/file_budget.h"

namespace vqrdump {

int readThreads() {
  // The programs' rule (the affinity mask, bounded by the control group's CPU quota), at
  // most eight: past a few threads the memory bus is what they share. A thread reading a
  // channel of its own holds that channel's file open, so no more threads than the limit
  // on open files affords; the threads of a split channel share its one descriptor.
  return workersWithFiles(workingThreads(std::numeric_limits<int>::max(), 8), 1);
}

}  // namespace vqrdump
