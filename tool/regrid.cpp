#include "tool/regrid.h"

#include <algorithm>
#include <cstring>

#include "datafile/vqr.h"

namespace {

// The whole second at or before the instant of grid index i, i * step / 1 s, for
// i = first, first + 1, ... in turn, by additions only: a division per sample costs
// more than the rest of its placing. first * step fits 64 bits (the grid's last instant
// does), and the step is not negative (or only one index is asked for).
class SecondCursor {
 public:
  SecondCursor(long long step, long long first)
      : whole(step / DT::usPerSecond),
        part(step % DT::usPerSecond),
        second(first * step / DT::usPerSecond),
        fraction(first * step % DT::usPerSecond) {}
  long long operator*() const { return second; }
  void advance() {
    second += whole;
    fraction += part;
    if (fraction >= DT::usPerSecond) {
      fraction -= DT::usPerSecond;
      ++second;
    }
  }

 private:
  long long whole;
  long long part;
  long long second;
  long long fraction;  // [0, 1 s): i * step modulo one second
};

}  // namespace

ChannelSource::ChannelSource(chan& source, int gridLength)
    : source(source),
      from(std::max(0, source.Offset())),
      to(std::min<long long>(static_cast<long long>(source.Offset()) + source.Samples(),
                             gridLength)) {
  if (to < from) to = from;
}

bool ChannelSource::read(long long first, int n, double* values) {
  return source.read<double>(n, values, static_cast<int>(first)) <= 0;
}

bool BufferSource::read(long long first, int n, double* values) {
  std::copy_n(samples.begin() + first, n, values);
  return true;
}

std::size_t chunkBytesFor(int threads) {
  const std::size_t share = regridBudgetBytes / static_cast<std::size_t>(std::max(1, threads));
  return std::clamp<std::size_t>(share, std::size_t{64} << 10, regridChunkBytes);
}

namespace {

std::size_t readBlockFor(std::size_t chunkBytes, std::size_t readBlock) {
  return readBlock > 0 ? readBlock : std::clamp<std::size_t>(chunkBytes / 64, 1, regridReadBlock);
}

}  // namespace

ChannelRegrid::ChannelRegrid(std::size_t chunkBytes, std::size_t readBlock)
    : chunkBytes(chunkBytes), readBlock(readBlockFor(chunkBytes, readBlock)) {}

void ChannelRegrid::reserve(std::size_t sampleSize) {
  const std::size_t perChunk = std::max<std::size_t>(1, chunkBytes / sampleSize);
  chunk.resize(perChunk * sampleSize);
  values.resize(readBlock);
  encoded.resize(readBlock * sampleSize);
  marker.reserve(sampleSize);
}

std::size_t ChannelRegrid::bufferBytes(std::size_t chunkBytes, std::size_t readBlock) {
  constexpr std::size_t largestSample = 4;
  const std::size_t block = readBlockFor(chunkBytes, readBlock);
  return std::max(chunkBytes, largestSample) + block * (sizeof(double) + largestSample);
}

RegridResult ChannelRegrid::run(SampleSource& input, int gridLength, DT::time sampling,
                                chan& target, int outLength, std::atomic<long long>* written) {
  if (outLength <= 0) return RegridResult::done;
  const int code = target.Code();
  if (!vqr_code::stored(code)) return RegridResult::writeFailed;
  const std::size_t size = static_cast<std::size_t>(chan::lSize[code]);
  const std::size_t perChunk = std::max<std::size_t>(1, chunkBytes / size);

  // The pattern: every second of a chunk undefined, in the target's stored form.
  std::vector<unsigned char> undefined(size);
  const double undefinedValue = UNDEF::undef();
  target.encode(1, &undefinedValue, undefined.data());
  if (undefined != marker || chunk.size() != perChunk * size) {
    marker = undefined;
    chunk.resize(perChunk * size);
    for (std::size_t at = 0; at < chunk.size(); at += size)
      std::memcpy(chunk.data() + at, marker.data(), size);
  }
  values.resize(readBlock);
  encoded.resize(readBlock * size);
  // The sample size as a constant, so that placing a sample is one store.
  switch (size) {
    case 2:
      return place<2>(input, gridLength, sampling, target, outLength, written);
    case 3:
      return place<3>(input, gridLength, sampling, target, outLength, written);
    default:
      return place<4>(input, gridLength, sampling, target, outLength, written);
  }
}

template <std::size_t Size>
RegridResult ChannelRegrid::place(SampleSource& input, int gridLength, DT::time sampling,
                                  chan& target, int outLength, std::atomic<long long>* written) {
  const std::size_t size = Size;
  const std::size_t perChunk = chunk.size() / Size;

  const long long from = input.storedFrom();
  const long long to = input.storedTo();
  const long long step = sampling;
  long long next = from;  // the next stored grid index to place
  SecondCursor cursor(step, from);
  std::size_t blockAt = 0, blockSize = 0;  // the placed and the read part of encoded
  for (long long start = 0; start < outLength;) {
    const long long count =
        std::min<long long>(static_cast<long long>(perChunk), outLength - start);
    const long long end = start + count;
    const long long firstPlaced = next;
    const SecondCursor firstCursor = cursor;
    while (next < to && *cursor < end) {
      if (blockAt == blockSize) {
        const int n =
            static_cast<int>(std::min<long long>(static_cast<long long>(readBlock), to - next));
        if (!input.read(next, n, values.data())) return RegridResult::readFailed;
        target.encode(n, values.data(), encoded.data());  // each stored sample once
        blockAt = 0;
        blockSize = static_cast<std::size_t>(n);
      }
      const long long at = *cursor - start;
      std::memcpy(chunk.data() + static_cast<std::size_t>(at) * size,
                  encoded.data() + blockAt * size, size);
      ++blockAt;
      ++next;
      cursor.advance();
      // An unstored index after the stretch within the same second wins over its last
      // stored sample.
      if (next == to && to < gridLength && *cursor == at + start)
        std::memcpy(chunk.data() + static_cast<std::size_t>(at) * size, marker.data(), size);
    }
    if (target.writeEncoded(static_cast<int>(count), chunk.data()) > 0)
      return RegridResult::writeFailed;
    if (written != nullptr) written->fetch_add(count, std::memory_order_relaxed);
    // Back to the pattern where this chunk took samples.
    SecondCursor placed = firstCursor;
    for (long long i = firstPlaced; i < next; ++i, placed.advance())
      std::memcpy(chunk.data() + static_cast<std::size_t>(*placed - start) * size, marker.data(),
                  size);
    start = end;
  }
  return RegridResult::done;
}
