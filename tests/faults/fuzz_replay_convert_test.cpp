// The convert fuzz target's corpus replayed as an ordinary test (see replay.h).
#include "fuzz/fuzz_convert.cpp"
#include "fuzz/fuzz_scratch.cpp"
#include "replay.h"

TEST(FuzzReplay, ConvertCorpus) { faults::replayCorpus("convert", LLVMFuzzerTestOneInput); }
