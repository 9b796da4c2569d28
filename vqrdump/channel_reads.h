// The chosen channels read on several threads, for the modes that hold their results
// until every channel is done (--stats, --plot).
#ifndef VQR_VQRDUMP_CHANNEL_READS_H
#define VQR_VQRDUMP_CHANNEL_READS_H

#include <cstddef>
#include <functional>
#include <vector>

#include "datafile/vqr.h"

namespace vqrdump {

// Calls read(c, place, threads) for each channel of chosen (list indices; place is the
// position in chosen) on readThreads() threads: as many channels at once as there are
// threads, each by one thread (threads 1), its own chan; fewer channels than threads one
// after the other, each on all the threads (which read must split with the outcome of
// one thread). A list
// index chosen more than once is read once, at its first place, and firstPlace[place]
// names that first place for every place. Nothing else may use file meanwhile. Returns
// -1, or the list index of the channel whose read failed that comes first in chosen: what
// reading them one after the other, stopping at the first failure, gives, with errno as
// that read left it (on whichever thread it ran). Each channel's file is closed once it
// is read, so that the threads' channels alone hold open files. Throws std::bad_alloc
// when a read ran out of memory.
int readChannels(ivqr& file, const std::vector<int>& chosen,
                 const std::function<bool(chan& c, std::size_t place, int threads)>& read,
                 std::vector<std::size_t>& firstPlace);

}  // namespace vqrdump

#endif  // VQR_VQRDUMP_CHANNEL_READS_H
