// How many threads vqrdump reads samples on.
#ifndef VQR_VQRDUMP_READ_THREADS_H
#define VQR_VQRDUMP_READ_THREADS_H

namespace vqrdump {

// The CPUs the process may run on (its affinity mask, bounded by its control group's CPU
// quota, as every program counts them), at most eight and no more than the limit on open
// files affords: reading from the page cache keeps a CPU busy per thread, and past a few
// threads the memory bus is what they share. At least 1.
int readThreads();

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_READ_THREADS_H
