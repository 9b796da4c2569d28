// The convert fuzz target's corpus replayed as an ordinary test (see replay.h).
#include "replay.h"

TEST(FuzzReplay, ConvertCorpus) { faults::replayCorpus("convert", LLVMFuzzerTestOneInput); }
