#include "vqrdump/channel_reads.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <new>

#include "jobs/cpu_count.h"
#include "jobs/file_budget.h"
#include "jobs/in_order.h"

namespace vqrdump {

namespace {

constexpr int readFailed = 1;
constexpr int outOfMemory = 2;

// Reading from the page cache keeps a CPU busy per channel; past a few threads the
// memory bus is what they share. Each thread holds its channel's file open, so no more
// threads than the limit on open files affords.
int readThreads(std::size_t channels) {
  return workersWithFiles(workingThreads(static_cast<long long>(channels), 8), 1);
}

}  // namespace

int readChannels(ivqr& file, const std::vector<int>& chosen,
                 const std::function<bool(chan& c, std::size_t place)>& read,
                 std::vector<std::size_t>& firstPlace) {
  std::map<int, std::size_t> seen;
  std::vector<std::size_t> places;  // the first place of each distinct channel, in order
  firstPlace.resize(chosen.size());
  for (std::size_t place = 0; place < chosen.size(); ++place) {
    const auto found = seen.emplace(chosen[place], place);
    if (found.second) places.push_back(place);
    firstPlace[place] = found.first->second;
  }
  const int count = static_cast<int>(places.size());
  std::vector<int> errors(places.size());  // each job's errno after its read
  const JobFailure failed =
      runInOrder(count, readThreads(places.size()), outOfMemory, [&](int job, int) {
        const std::size_t place = places[static_cast<std::size_t>(job)];
        chan& c = *file.Chan(chosen[place]);
        errno = 0;
        const bool done = read(c, place);
        errors[static_cast<std::size_t>(job)] = errno;
        c.closeFile();  // only the channels being read hold open files
        return done ? 0 : readFailed;
      });
  if (failed.result == outOfMemory) throw std::bad_alloc();
  if (failed.index < 0) return -1;
  errno = errors[static_cast<std::size_t>(failed.index)];
  return chosen[places[static_cast<std::size_t>(failed.index)]];
}

}  // namespace vqrdump
