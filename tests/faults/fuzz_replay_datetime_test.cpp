// The datetime fuzz target's corpus replayed as an ordinary test (see replay.h).
#include "fuzz/fuzz_datetime.cpp"
#include "fuzz/fuzz_scratch.cpp"
#include "replay.h"

TEST(FuzzReplay, DatetimeCorpus) { faults::replayCorpus("datetime", LLVMFuzzerTestOneInput); }
