#include "vqrdump/read_threads.h"

#include <sched.h>

#include <algorithm>
#include <cstddef>

namespace vqrdump {

int readThreads() {
  // The mask may need more than a cpu_set_t on large machines.
  for (std::size_t size = CPU_SETSIZE; size <= (1u << 16); size *= 2) {
    cpu_set_t* set = CPU_ALLOC(size);
    if (set == nullptr) return 1;
    const std::size_t bytes = CPU_ALLOC_SIZE(size);
    CPU_ZERO_S(bytes, set);
    const bool got = ::sched_getaffinity(0, bytes, set) == 0;
    const int count = got ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (got) return std::clamp(count, 1, 8);
  }
  return 1;
}

}  // namespace vqrdump
