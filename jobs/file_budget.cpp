/*
 * Measures the room under the open-file limit by taking descriptors until enough are held or one
 * is refused.
 */
#include "jobs/file_budget.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

int workersWithFiles(int wanted, int files) {
  if (wanted <= 1 || files <= 0) return std::max(1, wanted);
  // Descriptors that need no permission and touch nothing; closed again below.
  std::vector<int> taken;
  const long needed = static_cast<long>(wanted) * files;
  taken.reserve(static_cast<std::size_t>(needed));
  while (static_cast<long>(taken.size()) < needed) {
    const int fd = ::open("/", O_PATH | O_CLOEXEC);
    if (fd < 0) break;
    taken.push_back(fd);
  }
  for (const int fd : taken) ::close(fd);
  // For 8 workers with 3 files each, 24 are tried; if 10 are had, 10 / 3 gives 3 workers.
  return std::max(1, static_cast<int>(static_cast<long>(taken.size()) / files));
}
