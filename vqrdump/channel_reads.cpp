#include "vqrdump/channel_reads.h"

#include <cerrno>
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
  // A channel's file is closed once it is read: only the channels being read hold open
  // files. errno as the read left it, for the caller's message.
  const auto readOne = [&](std::size_t place, int split, int& error) {
    chan& c = *file.Chan(chosen[place]);
    errno = 0;
    const bool done = read(c, place, split);
    error = errno;
    c.closeFile();
    return done;
  };
  if (count < threads) {
    // Fewer channels than threads: one after the other, each split across the threads.
    for (const std::size_t place : places) {
      int error = 0;
      if (!readOne(place, threads, error)) {
        errno = error;
        return chosen[place];
      }
    }
    return -1;
  }
  std::vector<int> errors(places.size());  // each job's errno after its read
  const JobFailure failed = runInOrder(count, threads, outOfMemory, [&](int job, int) {
    const auto at = static_cast<std::size_t>(job);
    return readOne(places[at], 1, errors[at]) ? 0 : readFailed;
  });
  if (failed.result == outOfMemory) throw std::bad_alloc();
  if (failed.index < 0) return -1;
  errno = errors[static_cast<std::size_t>(failed.index)];
  return chosen[places[static_cast<std::size_t>(failed.index)]];
}

}  // namespace vqrdump
