#include "tool/convert.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <iostream>
#include <new>
#include <numeric>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "datafile/vqr.h"
#include "tool/input_checks.h"
#include "tool/regrid.h"
#include "tool/usage.h"

namespace {

// Output samples per write. Small enough that the chunk and its stored form stay in a
// core's cache between writes, large enough that system calls cost little next to the
// bytes they move (measured by bench/run_conversion.sh); at most regridChunk.
constexpr std::size_t writeChunk = std::min<std::size_t>(std::size_t{1} << 16, regridChunk);

// The chunk's length: writeChunk, rounded down to a whole number of sampling intervals
// where the sampling allows it, so that every chunk takes its samples at the same places
// (see writeOneSecond), and at most the output's length.
std::size_t chunkLength(DT::time sampling, int outLength) {
  std::size_t length = writeChunk;
  const long long step = sampling;
  if (step > 0) {
    const long long period = step / std::gcd(step, DT::usPerSecond);  // in seconds
    if (static_cast<unsigned long long>(period) <= length)
      length -= length % static_cast<std::size_t>(period);
  }
  return std::max<std::size_t>(1, std::min(length, static_cast<std::size_t>(outLength)));
}

// Channels read at the same time at most.
constexpr unsigned maxReaders = 8;

// Buffers from this size on are worth the advice below.
constexpr std::size_t hugeFrom = std::size_t{4} << 20;

// Sizes buffer to count samples, asking first that its memory be backed by huge pages
// where the system offers them: the input is held whole, and faulting it in page by page
// costs more than reading it. The advice changes no contents, and failing it changes
// nothing but the speed.
void resizeLarge(std::vector<double>& buffer, std::size_t count) {
  buffer.reserve(count);
#ifdef MADV_HUGEPAGE
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data()) & ~(page - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(buffer.data() + count);
  if (count * sizeof(double) >= hugeFrom)
    (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
  buffer.resize(count);
}

// What reading one input channel came to.
struct ChannelRead {
  enum Result { done, missing, failed };
  Result result = done;
  std::exception_ptr error;  // what the read threw instead (not enough memory)
};

// The checks and the read of input channel i into buffer, n samples from grid index 0.
ChannelRead readChannel(const ivqr& input, int i, int n, std::vector<double>& buffer) {
  ChannelRead read;
  try {
    chan* source = input.Chan(i);
    if (source == nullptr) {
      read.result = ChannelRead::missing;
    } else if (!holdsItsSamples(*source)) {
      read.result = ChannelRead::failed;
    } else {
      resizeLarge(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
      // 0 or a warning (-8: the channel stores no samples, all undefined) is success.
      if (n > 0 && source->read<double>(n, buffer.data(), 0) > 0) read.result = ChannelRead::failed;
    }
  } catch (...) {
    read.error = std::current_exception();
  }
  return read;
}

// Reads every channel into samples, several channels at a time: each has its own record,
// sample file and buffer, and the input's description is only looked at. Most of a read
// is the memory for its samples being made ready, which the system does for several
// threads at once. The results are taken in input order afterwards, so what is reported
// is what reading one channel after the other would report.
std::vector<ChannelRead> readChannels(const ivqr& input, int n,
                                      std::vector<std::vector<double>>& samples) {
  const int channels = input.Channels();
  std::vector<ChannelRead> reads(static_cast<std::size_t>(channels));
  std::atomic<int> next{0};
  const auto work = [&] {
    for (int i = next++; i < channels; i = next++) {
      const auto at = static_cast<std::size_t>(i);
      reads[at] = readChannel(input, i, n, samples[at]);
    }
  };
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const int helpers = std::min(channels, static_cast<int>(std::min(cores, maxReaders))) - 1;
  std::vector<std::thread> threads;
  for (int t = 0; t < helpers; ++t) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads, the same reads
    }
  }
  work();
  for (std::thread& thread : threads) thread.join();
  return reads;
}

// Each failure writes one line to standard error and ends the run with status 1. An
// output that was begun is left without its header: every failure after the output is
// created is a failed sample write, whose error status keeps vqr from writing a header.
int fail(const std::string& message) {
  std::cerr << message << "\n";
  return 1;
}

int convert(const std::string& inputArg, const std::string& outputName) {
  ivqr input(inputArg);
  std::cout << "Input VQR file -> " << inputArg << std::endl;
  if (input.Status() != 0) return fail("Can't read file : " + input.File());

  const int channels = input.Channels();
  const int length = input.Length();
  const DT::date start = input.Date();
  const DT::date end = input.EDate();
  const DT::time sampling = input.Sampling();
  const long long step = sampling;
  // n equals length for an input with samples: end - start is (length - 1) * sampling.
  const int n = static_cast<int>(static_cast<long long>(end - start) / step) + 1;
  const int first = static_cast<int>(static_cast<long long>(start - start) / step);

  std::cout << "Sampling : " << sampling.get() << "\n"
            << "Length of file : " << length << "\n"
            << "Number of channels : " << channels << "\n"
            << "Time of registration : " << start.getstr(3) << " --- " << end.getstr(3) << "\n"
            << "Number of samples to copy : " << n << "\n"
            << "Number of first sample to copy : " << first << "\n";

  int outLength = 0;
  if (!oneSecondLength(length, sampling, outLength)) {
    return fail("Output length out of range (at most 2147483647 samples) : " + outputName);
  }

  // The whole input is held at once, one buffer per channel in input order; a channel
  // is addressed by its position, so any channel numbering reads the right samples.
  std::vector<std::vector<double>> samples(static_cast<std::size_t>(channels));
  const std::vector<ChannelRead> reads = readChannels(input, n, samples);
  for (int i = 0; i < channels; ++i) {
    const ChannelRead& read = reads[static_cast<std::size_t>(i)];
    if (read.error) std::rethrow_exception(read.error);
    if (read.result == ChannelRead::missing)
      return fail("Error choosing channel from vqr : " + input.File());
    if (read.result == ChannelRead::failed) return fail("Data reading error");
    std::cout << "Reading channel -> " << input.Chan(i)->Channel() << std::endl;
  }
  std::cout << "50% ..........\nDone reading input vqr!\n";

  const DT::time second(DT::usPerSecond);
  std::cout << "---------------------------------" << std::endl;
  std::vector<double> chunk(chunkLength(sampling, outLength));

  if (overwritesInput(input, outputName, channels)) {
    return fail("Error creating output vqr : " + outputName);
  }
  vqr output;
  if (!output.create(outputName)) return fail("Error creating output vqr : " + outputName);
  std::cout << "Output VQR file -> " << outputName << std::endl;
  std::cout << "Sampling: " << second.get() << std::endl;
  std::cout << "--- Start time : " << start.getstr(3) << "\n--- End time: " << end.getstr(3)
            << "\n";

  output.Date(start).Sampling(second).Length(outLength);
  output.Site("").Latitude("").Longitude("").Height("").Comment("");
  for (int i = 0; i < channels; ++i) {
    const chan* source = input.Chan(i);
    const int number = i + 1;
    chan* target = output.add(number, 3, 0);  // code "f4", from grid index 0
    if (target == nullptr) return fail("Data writing error");
    target->Name(source->Name()).Unit(source->Unit());
    if (writeOneSecond(output, number, samples[static_cast<std::size_t>(i)], sampling, outLength,
                       chunk) != 0) {
      return fail("Data writing error");
    }
  }

  if (!output.close(0)) return fail("Error writing output vqr header : " + outputName + ".vqr");
  return 0;
}

}  // namespace

int runVqr2sec(int argc, char** argv) {
  if (argc != 3) {
    printUsage();
    return 2;
  }
  try {
    return convert(argv[1], argv[2]);
  } catch (const std::bad_alloc&) {
    return fail("Not enough memory for the conversion");
  }
}
