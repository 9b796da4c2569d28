#include "tool/worker_budget.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;
// What one job may allocate besides the worker's buffers: its files' stream buffers, the
// names, a little of the C library's own; a generous bound.
constexpr std::size_t jobMargin = 2 * MiB;
// The C library may reserve address space for a heap of each thread's own, on 64-bit
// systems 64 MiB; not every thread gets one, so this errs on the side of fewer threads.
constexpr std::size_t threadHeap = 8 * MiB * sizeof(long);

// The address space of a thread's stack with its guard, as threads are made by default.
std::size_t threadStack() {
  std::size_t stack = 8 * MiB, guard = 4096;
  pthread_attr_t attributes;
  if (::pthread_getattr_default_np(&attributes) == 0) {
    (void)::pthread_attr_getstacksize(&attributes, &stack);
    (void)::pthread_attr_getguardsize(&attributes, &guard);
    ::pthread_attr_destroy(&attributes);
  }
  return stack + guard;
}

// Whether bytes of address space can be had now (the limit of ulimit -v counts every
// mapping): mapped without access or backing, and unmapped at once.
bool addressSpaceFor(std::uint64_t bytes) {
  if (bytes > std::numeric_limits<std::size_t>::max()) return false;
  const std::size_t size = static_cast<std::size_t>(bytes);
  void* const block =
      ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (block == MAP_FAILED) return false;
  ::munmap(block, size);
  return true;
}

}  // namespace

int workersWithMemory(int wanted, const std::function<std::size_t(int workers)>& bufferBytes) {
  const std::uint64_t perThread = threadStack() + threadHeap;
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  for (int workers = wanted; workers > 1; --workers) {
    const std::uint64_t n = static_cast<std::uint64_t>(workers);
    const std::uint64_t buffers = bufferBytes ? bufferBytes(workers) : 0;
    // More than 64 bits can count is more than any address space holds.
    if (buffers > most / n - jobMargin - perThread) continue;
    if (addressSpaceFor((n - 1) * perThread + n * (buffers + jobMargin))) return workers;
  }
  return 1;
}

int affordableWorkers(int wanted, const WorkerNeeds& needs) {
  const int withFiles = workersWithFiles(wanted, needs.files);
  return workersWithMemory(withFiles, needs.bufferBytes);
}
