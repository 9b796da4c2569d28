#include "tool/convert.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "datafile/vqr.h"
#include "tool/input_checks.h"
#include "tool/regrid.h"
#include "tool/staged_output.h"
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

// A failure writes one line to the error stream, after what the run printed so far, and
// ends the run with exit status 1.
class Failure {
 public:
  Failure(std::ostream& out, std::ostream& err) : out(out), err(err) {}
  ExitStatus operator()(const std::string& message) const {
    out.flush();
    err << message << "\n";
    return exitFailed;
  }

 private:
  std::ostream& out;
  std::ostream& err;
};

bool stopRequested(const std::atomic<int>& stop) { return stop.load() != 0; }

}  // namespace

ExitStatus convert(const std::string& inputArg, const std::string& outputName, std::ostream& out,
                   std::ostream& err, const std::atomic<int>& stop) {
  const Failure fail(out, err);
  ivqr input(inputArg);
  out << "Input VQR file -> " << inputArg << std::endl;
  if (input.Status() != vqr_status::ok) return fail("Can't read file : " + input.File());

  const int channels = input.Channels();
  const int length = input.Length();
  const DT::date start = input.Date();
  const DT::date end = input.EDate();
  const DT::time sampling = input.Sampling();
  const long long step = sampling;
  // Every grid sample is copied: (end - start) / step + 1 wherever the grid holds its
  // last instant. An input whose last instant is past the 64-bit range (the undefined
  // date) is refused below with the output's length.
  const int n = length;
  const int first = static_cast<int>(static_cast<long long>(start - start) / step);

  out << "Sampling : " << sampling.get() << "\n"
      << "Length of file : " << length << "\n"
      << "Number of channels : " << channels << "\n"
      << "Time of registration : " << start.getstr(3) << " --- " << end.getstr(3) << "\n"
      << "Number of samples to copy : " << n << "\n"
      << "Number of first sample to copy : " << first << "\n";

  int outLength = 0;
  if (!vqr_grid::oneSecondLength(length, sampling, outLength) || (length > 0 && !end.good())) {
    return fail("Output length out of range (at most 2147483647 samples) : " + outputName);
  }
  // Every check of the output comes before the input is read, so that a refused output
  // costs nothing and standard output holds only the summary.
  StagedOutput staged(outputName);
  if (overwritesInput(input, outputName, channels) || !staged.prepare(channels)) {
    return fail("Error creating output vqr : " + outputName);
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
    if (stopRequested(stop)) return exitStopped;
    out << "Reading channel -> " << source->Channel() << std::endl;
  }
  out << "50% ..........\nDone reading input vqr!\n";

  const DT::time second(DT::usPerSecond);
  out << "---------------------------------" << std::endl;
  ChannelRegrid regrid;

  vqr output;
  output.create(outputName);
  // Only the commit at the end puts the output in place. On any other way out (a failure,
  // a stop, or an exception such as running out of memory) the channels still open are
  // dropped here, so that the destructor finds nothing to write, and the staged files go.
  const struct DropChannels {
    vqr& file;
    ~DropChannels() { file.clear_chans(); }
  } dropChannels{output};
  out << "Output VQR file -> " << outputName << std::endl;
  out << "Sampling: " << second.get() << std::endl;
  out << "--- Start time : " << start.getstr(3) << "\n--- End time: " << end.getstr(3) << "\n";

  output.Date(start).Sampling(second).Length(outLength);
  output.Site("").Latitude("").Longitude("").Height("").Comment("");
  const std::uint64_t bytes = static_cast<std::uint64_t>(outLength) * sizeof(float);
  for (int i = 0; i < channels; ++i) {
    const chan* source = input.Chan(i);
    const int number = i + 1;
    chan* target = output.add(number, vqr_code::f4, 0);  // from grid index 0
    if (target == nullptr) return fail("Data writing error");
    target->Name(source->Name()).Unit(source->Unit());
    // An empty output has no sample files: its channels store nothing.
    const StagedOutput::Staging room =
        outLength > 0 ? staged.stage(*target, bytes) : StagedOutput::Staging::ready;
    if (room == StagedOutput::Staging::noRoom)
      return fail("Not enough disk space for the output : " + outputName);
    if (room != StagedOutput::Staging::ready) return fail("Data writing error");
    BufferSource held(samples[static_cast<std::size_t>(i)]);
    if (regrid.run(held, length, sampling, *target, outLength) != RegridResult::done) {
      return fail("Data writing error");
    }
    if (stopRequested(stop)) return exitStopped;
  }

  // Once begun, the commit runs to its end: stopping inside it would leave no header.
  if (stopRequested(stop)) return exitStopped;
  if (!staged.commit(output))
    return fail("Error writing output vqr header : " + outputName + ".vqr");
  return exitDone;
}

ExitStatus runVqr2sec(int argc, char** argv, const std::atomic<int>& stop) {
  if (argc != 3) {
    printUsage();
    return exitUsage;
  }
  try {
    return convert(argv[1], argv[2], std::cout, std::cerr, stop);
  } catch (const std::bad_alloc&) {
    std::cerr << "Not enough memory for the conversion\n";
    return exitFailed;
  }
}

int runVqr2sec(int argc, char** argv) {
  const std::atomic<int> never{0};
  return runVqr2sec(argc, argv, never);
}
