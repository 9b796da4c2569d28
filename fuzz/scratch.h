// What the fuzz targets share: a scratch directory with a few small sample files that fuzzed
// headers may name, and a way to report a broken property as a crash.
#ifndef VQR_FUZZ_SCRATCH_H
#define VQR_FUZZ_SCRATCH_H

#include <string>

namespace vqr_fuzz {

// Created once per process (in /dev/shm when there is one, so no disk is touched) and
// removed at exit. It holds the sample files rec.1 (16 bytes), rec.2 (7 bytes: a partial
// sample), rec.3 (64 bytes, among them float markers, NaN and infinity), rec.4 (empty)
// and a directory d. No trailing slash.
const std::string& scratchDir();

// True when path is scratchDir() + "/" + a name without a separator, so that a fuzzed
// header can only ever reach the files above (never a device, a FIFO or stdin).
bool insideScratch(const std::string& path);

// Prints what broke and aborts; libFuzzer keeps the input as a crash.
[[noreturn]] void fail(const std::string& what);

}  // namespace vqr_fuzz

#endif  // VQR_FUZZ_SCRATCH_H
