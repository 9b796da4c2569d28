// Re-gridding one channel from its own sampling interval to one second.
#ifndef VQR_TOOL_REGRID_H
#define VQR_TOOL_REGRID_H

#include <cstddef>
#include <vector>

#include "datetime/datetime.h"

class vqr;

// Output samples written per vqr::write at most: a bounded buffer whatever the output's
// length. Small enough that the chunk and its stored form stay in a core's cache between
// writes, large enough that system calls cost little next to the bytes they move
// (measured by bench/run_conversion.sh).
inline constexpr std::size_t regridChunk = std::size_t{1} << 16;

// The chunk's length for an output of outLength samples: regridChunk, rounded down to a
// whole number of sampling intervals where the sampling allows it, so that every chunk
// takes its samples at the same places (see writeOneSecond), at most outLength, at least 1.
std::size_t chunkLength(DT::time sampling, int outLength);

// Writes output channel number as outLength one-second samples: input sample i (at
// i * sampling) goes to the whole second at or before its instant, later samples win
// within one second, every other second is undefined. Works through chunk (non-empty,
// at most regridChunk long, reused) and appends it with one vqr::write per chunk.
// Returns the first write result that is not 0, or 0.
int writeOneSecond(vqr& output, int number, const std::vector<double>& samples, DT::time sampling,
                   int outLength, std::vector<double>& chunk);

#endif  // VQR_TOOL_REGRID_H
