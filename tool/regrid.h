// Re-gridding one channel from its own sampling interval to one second.
#ifndef VQR_TOOL_REGRID_H
#define VQR_TOOL_REGRID_H

#include <atomic>
#include <cstddef>
#include <vector>

#include "datetime/datetime.h"

class chan;

// Output bytes per write at most: a bounded buffer whatever the output's length. Large
// enough that system calls cost little next to the bytes they move, small enough to stay
// in a core's cache between writes (measured by bench/run_conversion.sh).
inline constexpr std::size_t regridChunkBytes = std::size_t{1} << 20;
// Input samples read and converted per call at most.
inline constexpr std::size_t regridReadBlock = std::size_t{1} << 14;
// What the buffers of all threads together may hold, so that the conversion's memory
// does not grow with the number of CPUs either.
inline constexpr std::size_t regridBudgetBytes = std::size_t{12} << 20;

// The output bytes per write for each of threads threads: regridChunkBytes, less where
// the threads would pass regridBudgetBytes, and never below 64 KiB.
std::size_t chunkBytesFor(int threads);

// Where the input samples of one channel come from, in increasing grid order.
class SampleSource {
 public:
  virtual ~SampleSource() = default;
  // The first grid index that holds a stored sample, and the one past the last; every
  // other index reads as undefined.
  virtual long long storedFrom() const = 0;
  virtual long long storedTo() const = 0;
  // n values of grid indices from .. from + n - 1, all within the stored stretch.
  virtual bool read(long long from, int n, double* values) = 0;
};

// The stored stretch of an input channel, read through the channel itself, clipped to the
// grid of gridLength samples (a header may place samples before index 0).
class ChannelSource : public SampleSource {
 public:
  ChannelSource(chan& source, int gridLength);
  long long storedFrom() const override { return from; }
  long long storedTo() const override { return to; }
  bool read(long long first, int n, double* values) override;

 private:
  chan& source;
  long long from;
  long long to;
};

// Samples held in memory, grid index 0 first.
class BufferSource : public SampleSource {
 public:
  explicit BufferSource(const std::vector<double>& samples) : samples(samples) {}
  long long storedFrom() const override { return 0; }
  long long storedTo() const override { return static_cast<long long>(samples.size()); }
  bool read(long long first, int n, double* values) override;

 private:
  const std::vector<double>& samples;
};

enum class RegridResult { done, readFailed, writeFailed };

// The buffers of one thread's re-gridding, reused channel after channel; memory bounded
// by the chunk sizes whatever the grid, its offsets or the samples stored.
class ChannelRegrid {
 public:
  // The input is read in blocks of readBlock samples, by default as many as keep the
  // values an eighth of the chunk.
  explicit ChannelRegrid(std::size_t chunkBytes = regridChunkBytes, std::size_t readBlock = 0);

  // Writes target (empty, appended to) as outLength one-second samples of the input
  // grid of gridLength samples at sampling: grid index i (at i * sampling) goes to the
  // whole second at or before its instant, later indices win within one second (an
  // unstored one too), every other second is undefined. Each stored sample is
  // converted once; undefined seconds are copied from a stored pattern. written, if
  // given, grows by the output samples as they are written.
  RegridResult run(SampleSource& input, int gridLength, DT::time sampling, chan& target,
                   int outLength, std::atomic<long long>* written = nullptr);

  // Takes the buffers that run needs for targets of sampleSize bytes per sample now
  // (run would take them at its first call); throws std::bad_alloc.
  void reserve(std::size_t sampleSize);
  // The bytes of those buffers, for a chunk of chunkBytes (at most; a little less where
  // the chunk is no multiple of the sample size).
  static std::size_t bufferBytes(std::size_t chunkBytes, std::size_t readBlock = 0);

 private:
  // run for a target of Size bytes per sample, once the buffers are ready.
  template <std::size_t Size>
  RegridResult place(SampleSource& input, int gridLength, DT::time sampling, chan& target,
                     int outLength, std::atomic<long long>* written);

  std::size_t chunkBytes;
  std::size_t readBlock;
  std::vector<double> values;          // one block of input values
  std::vector<unsigned char> encoded;  // the block in the target's stored form
  std::vector<unsigned char> chunk;    // output samples, undefined where none was placed
  std::vector<unsigned char> marker;   // the target's stored undefined sample
};

#endif  // VQR_TOOL_REGRID_H
