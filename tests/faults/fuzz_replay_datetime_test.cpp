// The datetime fuzz target's corpus replayed as an ordinary test (see replay.h).
#include "replay.h"

TEST(FuzzReplay, DatetimeCorpus) { faults::replayCorpus("datetime", LLVMFuzzerTestOneInput); }
