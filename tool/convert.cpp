#include "tool/convert.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "datafile/vqr.h"
#include "tool/input_checks.h"
#include "tool/regrid.h"
#include "tool/usage.h"

namespace {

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

// Each failure writes one line to standard error and ends the run with status 1. An
// output that was begun is left without its header (see DropChannels in convert).
int fail(const std::string& message) {
  std::cerr << message << "\n";
  return 1;
}

int convert(const std::string& inputArg, const std::string& outputName) {
  ivqr input(inputArg);
  std::cout << "Input VQR file -> " << inputArg << std::endl;
  if (input.Status() != vqr_status::ok) return fail("Can't read file : " + input.File());

  const int channels = input.Channels();
  const int length = input.Length();
  const DT::date start = input.Date();
  const DT::date end = input.EDate();
  const DT::time sampling = input.Sampling();
  const long long step = sampling;
  // Every grid sample is copied: (end - start) / step + 1 wherever the grid holds its
  // last instant, and the same where that instant is refused.
  const int n = length;
  const int first = static_cast<int>(static_cast<long long>(start - start) / step);

  std::cout << "Sampling : " << sampling.get() << "\n"
            << "Length of file : " << length << "\n"
            << "Number of channels : " << channels << "\n"
            << "Time of registration : " << start.getstr(3) << " --- " << end.getstr(3) << "\n"
            << "Number of samples to copy : " << n << "\n"
            << "Number of first sample to copy : " << first << "\n";

  int outLength = 0;
  if (!vqr_grid::oneSecondLength(length, sampling, outLength)) {
    return fail("Output length out of range (at most 2147483647 samples) : " + outputName);
  }

  // The whole input is held at once, one buffer per channel in input order; a channel
  // is addressed by its position, so any channel numbering reads the right samples.
  std::vector<std::vector<double>> samples(static_cast<std::size_t>(channels));
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  for (int i = 0; i < channels; ++i) {
    chan* source = input.Chan(i);
    if (source == nullptr) return fail("Error choosing channel from vqr : " + input.File());
    if (!holdsItsSamples(*source)) return fail("Data reading error");
    std::vector<double>& buffer = samples[static_cast<std::size_t>(i)];
    resizeLarge(buffer, count);
    // ok or a warning (notOpened: the channel stores no samples, all undefined) is success.
    if (count > 0 && source->read<double>(n, buffer.data(), 0) > 0) {
      return fail("Data reading error");
    }
    std::cout << "Reading channel -> " << source->Channel() << std::endl;
  }
  std::cout << "50% ..........\nDone reading input vqr!\n";

  const DT::time second(DT::usPerSecond);
  std::cout << "---------------------------------" << std::endl;
  ChannelRegrid regrid;

  if (overwritesInput(input, outputName, channels)) {
    return fail("Error creating output vqr : " + outputName);
  }
  vqr output;
  if (!output.create(outputName)) return fail("Error creating output vqr : " + outputName);
  // Only the close at the end writes the header. On any other way out (a failure, or an
  // exception such as running out of memory) the channels still open are dropped here,
  // closing their sample files, so that the destructor finds nothing to write.
  const struct DropChannels {
    vqr& file;
    ~DropChannels() { file.clear_chans(); }
  } dropChannels{output};
  std::cout << "Output VQR file -> " << outputName << std::endl;
  std::cout << "Sampling: " << second.get() << std::endl;
  std::cout << "--- Start time : " << start.getstr(3) << "\n--- End time: " << end.getstr(3)
            << "\n";

  output.Date(start).Sampling(second).Length(outLength);
  output.Site("").Latitude("").Longitude("").Height("").Comment("");
  for (int i = 0; i < channels; ++i) {
    const chan* source = input.Chan(i);
    const int number = i + 1;
    chan* target = output.add(number, vqr_code::f4, 0);  // from grid index 0
    if (target == nullptr) return fail("Data writing error");
    target->Name(source->Name()).Unit(source->Unit());
    BufferSource held(samples[static_cast<std::size_t>(i)]);
    if (regrid.run(held, length, sampling, *target, outLength) != RegridResult::done) {
      return fail("Data writing error");
    }
  }

  if (!output.close(vqr_header::text))
    return fail("Error writing output vqr header : " + outputName + ".vqr");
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
