// The header fuzz target's corpus replayed as an ordinary test (see replay.h).
#include "fuzz/fuzz_header.cpp"
#include "fuzz/fuzz_scratch.cpp"
#include "replay.h"

TEST(FuzzReplay, HeaderCorpus) { faults::replayCorpus("header", LLVMFuzzerTestOneInput); }
