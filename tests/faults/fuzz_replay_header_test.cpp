// The header fuzz target's corpus replayed as an ordinary test (see replay.h).
#include "replay.h"

TEST(FuzzReplay, HeaderCorpus) { faults::replayCorpus("header", LLVMFuzzerTestOneInput); }
