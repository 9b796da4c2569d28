#include "vqrdump/channel_reads.h"

#include <algorithm>
#include <map>
#include <new>

#include "jobs/in_order.h"
#include "vqrdump/read_threads.h"

namespace vqrdump {

namespace {

constexpr int readFailed = 1;
constexpr int outOfMemory = 2;

}  // namespace

int readChannels(ivqr& file, const std::vector<int>& chosen,
                 const std::function<bool(chan& c, std::size_t place, int threads)>& read,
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
  const int threads = readThreads();
  if (count < threads) {
    for (const std::size_t place : places)
      if (!read(*file.Chan(chosen[place]), place, threads)) return chosen[place];
    return -1;
  }
  const JobFailure failed = runInOrder(count, threads, outOfMemory, [&](int job, int) {
    const std::size_t place = places[static_cast<std::size_t>(job)];
    return read(*file.Chan(chosen[place]), place, 1) ? 0 : readFailed;
  });
  if (failed.result == outOfMemory) throw std::bad_alloc();
  return failed.index < 0 ? -1 : chosen[places[static_cast<std::size_t>(failed.index)]];
}

}  // namespace vqrdump
