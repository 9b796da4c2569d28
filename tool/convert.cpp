#include "tool/convert.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "datafile/sample_check.h"
#include "datafile/staged_output.h"
#include "datafile/vqr.h"
#include "jobs/cpu_count.h"
#include "jobs/in_order.h"
#include "tool/progress.h"
#include "tool/regrid.h"
#include "tool/stoppable_output.h"
#include "tool/usage.h"
#include "tool/worker_budget.h"

namespace {

// A failure of the run writes one line to the error stream, after what the run printed so far, and
// ends the run with exit status 1. Once a stop has been asked for, the run ends stopped
// instead: the failure may be the stop's own doing (a wait that the signal cut short),
// and whoever asked for the stop wants the run ended, not a report.
class RunFailure {
 public:
  RunFailure(std::ostream& out, std::ostream& err, const std::atomic<int>& stop)
      : out(out), err(err), stop(stop) {}
  ExitStatus operator()(const std::string& message) const {
    return stop.load() != 0 ? exitStopped : report(message);
  }
  // Whether or not a stop was asked for: for the commit, which no stop cuts short.
  ExitStatus report(const std::string& message) const {
    out.flush();
    err << message << "\n";
    return exitFailed;
  }

 private:
  std::ostream& out;
  std::ostream& err;
  const std::atomic<int>& stop;
};

bool stopRequested(const std::atomic<int>& stop) { return stop.load() != 0; }

// The files a channel's conversion holds open at once: its input sample file, its staged
// output file and the stream the channel writes that through; and one to spare.
constexpr int filesPerChannel = 4;

// Why the conversion of one channel ended early; 0 is done.
enum ChannelEnd : int {
  channelDone = 0,
  channelNoRoom,       // the disk or the quota is full
  channelUnwritable,   // its output sample file cannot be made or written
  channelUnreadable,   // its input sample file cannot be read
  channelOutOfMemory,  // its buffers could not be had
  channelStopped,      // a stop was requested
};

// Closes both sample files of a channel once it is converted (or has failed), so that
// only the channels being converted hold open files.
struct CloseWhenDone {
  chan& source;
  chan& target;
  ~CloseWhenDone() {
    source.closeFile();
    target.closeFile();
  }
};

// The summary of the input that every run prints first.
void printInputSummary(const ivqr& input, std::ostream& out) {
  const DT::date start = input.Date();
  const DT::time sampling = input.Sampling();
  // Every grid sample is copied, from the first on. An input whose last instant is past
  // the 64-bit range (the undefined date) is refused later with the output's length.
  const int n = input.Length();
  const int first = 0;
  out << "Sampling : " << sampling.get() << "\n"
      << "Length of file : " << input.Length() << "\n"
      << "Number of channels : " << input.Channels() << "\n"
      << "Time of registration : " << start.getstr(3) << " --- " << input.EDate().getstr(3) << "\n"
      << "Number of samples to copy : " << n << "\n"
      << "Number of first sample to copy : " << first << "\n";
}

// The output's length in one-second samples; false when it is out of range.
bool outputLengthOf(const ivqr& input, int& outLength) {
  return vqr_grid::oneSecondLength(input.Length(), input.Sampling(), outLength) &&
         (input.Length() <= 0 || input.EDate().good());
}

// The checks before anything is read or written: the output may replace what it names,
// and every channel's samples can be read. Returns exitDone to go on.
ExitStatus checkOutputAndChannels(const ivqr& input, StagedOutput& staged,
                                  const std::string& outputName, std::ostream& out,
                                  const RunFailure& fail, const std::atomic<int>& stop) {
  // Every check of the output comes before the input is read, so that a refused output
  // costs nothing and standard output holds only the summary.
  // Nothing the output replaces or removes may be a file of the input.
  if (!staged.prepare(input.Channels(), filesOf(input))) {
    return fail("Error creating output vqr : " + outputName);
  }

  // Every channel is checked, and its line printed, before any is read: the samples are
  // read only while the output is written, a bounded stretch at a time, so a channel
  // whose read cannot succeed (a code without stored form, a sample file missing, short
  // or not a regular file) fails here, where a run reading the channels in order would
  // fail. A channel is addressed by its position, so any channel numbering reads the
  // right samples.
  for (int i = 0; i < input.Channels(); ++i) {
    const chan* source = input.Chan(i);
    if (source == nullptr) return fail("Error choosing channel from vqr : " + input.File());
    if (vqr_check::checkSamples(*source) != vqr_check::SampleFault::none)
      return fail("Data reading error");
    if (stopRequested(stop)) return exitStopped;
    out << "Reading channel -> " << source->Channel() << std::endl;
  }
  out << "50% ..........\nDone reading input vqr!\n";
  return exitDone;
}

// Each input channel and the output channel it becomes, by position.
struct ChannelPairs {
  std::vector<chan*> sources;
  std::vector<chan*> targets;
};

// The output's header and one "f4" channel per input channel, from grid index 0, with
// the input channel's name and unit; its lines printed. Returns exitDone to go on.
ExitStatus prepareOutput(ivqr& input, vqr& output, int outLength, const std::string& outputName,
                         ChannelPairs& pairs, std::ostream& out, const RunFailure& fail) {
  const DT::time second(DT::usPerSecond);
  const DT::date start = input.Date();
  out << "Output VQR file -> " << outputName << std::endl;
  out << "Sampling: " << second.get() << std::endl;
  out << "--- Start time : " << start.getstr(3) << "\n--- End time: " << input.EDate().getstr(3)
      << "\n";

  output.Date(start).Sampling(second).Length(outLength);
  output.Site("").Latitude("").Longitude("").Height("").Comment("");
  // The channels in pairs, taken out of the file objects here, on this thread.
  const int channels = input.Channels();
  pairs.sources.assign(static_cast<std::size_t>(channels), nullptr);
  pairs.targets.assign(static_cast<std::size_t>(channels), nullptr);
  for (int i = 0; i < channels; ++i) {
    chan* source = input.Chan(i);
    chan* target = output.add(i + 1, vqr_code::f4, 0);  // from grid index 0
    if (target == nullptr) return fail("Data writing error");
    target->Name(source->Name()).Unit(source->Unit());
    pairs.sources[static_cast<std::size_t>(i)] = source;
    pairs.targets[static_cast<std::size_t>(i)] = target;
  }
  return exitDone;
}

// What every channel's job shares: the staged output, the grids and the progress.
struct ConversionJob {
  StagedOutput& staged;
  int length;  // the input's
  DT::time sampling;
  int outLength;
  mode_t headerPermissions;
  const std::atomic<int>& stop;
  std::atomic<long long>& written;
};

// One channel's job: source re-gridded into target's staged sample file by regrid; its
// result a ChannelEnd.
int convertChannel(const ConversionJob& job, chan& source, chan& target, ChannelRegrid& regrid) {
  if (stopRequested(job.stop)) return channelStopped;
  const CloseWhenDone close{source, target};
  const int permissions =
      source.Samples() > 0 ? source.FilePermissions() : static_cast<int>(job.headerPermissions);
  if (permissions < 0) return channelUnreadable;
  // An empty output has no sample files: its channels store nothing.
  const std::uint64_t bytes = static_cast<std::uint64_t>(job.outLength) * sizeof(float);
  const StagedOutput::Staging room =
      job.outLength > 0 ? job.staged.stage(target, bytes, static_cast<mode_t>(permissions))
                        : StagedOutput::Staging::ready;
  if (room == StagedOutput::Staging::noRoom) return channelNoRoom;
  if (room != StagedOutput::Staging::ready) return channelUnwritable;
  ChannelSource samples(source, job.length);
  switch (regrid.run(samples, job.length, job.sampling, target, job.outLength, &job.written)) {
    case RegridResult::readFailed:
      return channelUnreadable;
    case RegridResult::writeFailed:
      return channelUnwritable;
    case RegridResult::done:
      break;
  }
  const bool finished = job.outLength > 0 ? job.staged.finish(target) : target.closeFile() <= 0;
  return finished ? channelDone : channelUnwritable;
}

// The channels' jobs: each channel re-gridded into its staged sample file. Returns the
// first failure in channel order (its result a ChannelEnd), as one thread converting the
// channels in order would meet it.
// Each output file is made with the permissions of the input file it comes from (a
// channel without samples, of the header): never more readable than what it holds.
JobFailure convertChannels(const ChannelPairs& pairs, StagedOutput& staged, int length,
                           DT::time sampling, int outLength, mode_t headerPermissions,
                           const std::atomic<int>& stop, ProgressReport* progress,
                           int threadLimit) {
  const int channels = static_cast<int>(pairs.sources.size());
  // The channels are converted on as many threads as the process may run on, each
  // thread using only the channels it converts (the file objects rest meanwhile, so no
  // thread calls them), and the run ends as one thread converting them in order would
  // end it. Where the process's limits cannot give every thread its files and memory
  // at once, fewer threads convert the channels, down to this one alone: a thread that
  // came short would fail its channel where one thread would not.
  std::atomic<long long> written{0};
  if (progress != nullptr) progress->writing(static_cast<long long>(outLength) * channels, written);
  WorkerNeeds needs;
  needs.files = filesPerChannel;
  needs.bufferBytes = [](int workers) {
    return ChannelRegrid::bufferBytes(chunkBytesFor(workers));
  };
  // A limit that the caller gives is taken as given; else the CPUs that the process may use.
  const int wanted = threadLimit > 0 ? std::max(1, std::min(threadLimit, channels))
                                     : workingThreads(channels, channels);
  const int threads = affordableWorkers(wanted, needs);
  std::vector<ChannelRegrid> regrids(static_cast<std::size_t>(threads),
                                     ChannelRegrid(chunkBytesFor(threads)));
  // Each thread takes its buffers itself, before any channel starts; one that cannot
  // gives back what it took, and converts nothing.
  const auto reserveBuffers = [&regrids, threads](int worker) {
    ChannelRegrid& regrid = regrids[static_cast<std::size_t>(worker)];
    try {
      regrid.reserve(sizeof(float));
      return true;
    } catch (const std::bad_alloc&) {
      regrid = ChannelRegrid(chunkBytesFor(threads));
      return false;
    }
  };
  const ConversionJob job{staged, length, sampling, outLength, headerPermissions, stop, written};
  const JobFailure first = runInOrder(
      channels, threads, channelOutOfMemory,
      [&](int i, int worker) -> int {
        return convertChannel(job, *pairs.sources[static_cast<std::size_t>(i)],
                              *pairs.targets[static_cast<std::size_t>(i)],
                              regrids[static_cast<std::size_t>(worker)]);
      },
      reserveBuffers);
  if (progress != nullptr) progress->done();
  return first;
}

// The end of the run: the channels' first failure reported, or the output put in place.
ExitStatus commitOutput(const JobFailure& first, StagedOutput& staged, vqr& output,
                        mode_t headerPermissions, const std::string& outputName,
                        const RunFailure& fail, const std::atomic<int>& stop) {
  // A stop asked for until here ends the run, also over a failure; once begun, the
  // commit runs to its end: stopping inside it would leave no header.
  if (stopRequested(stop)) return exitStopped;
  switch (first.result) {
    case channelDone:
      break;
    case channelNoRoom:
      return fail("Not enough disk space for the output : " + outputName);
    case channelUnreadable:
      return fail("Data reading error");
    case channelOutOfMemory:
      // As on one thread, where it would have come out of the channel's conversion: the
      // caller reports it (the program with its line, the Python module as MemoryError).
      throw std::bad_alloc();
    case channelStopped:
      return exitStopped;
    default:
      return fail("Data writing error");
  }

  if (!staged.commit(output, headerPermissions))
    return fail.report("Error writing output vqr header : " + outputName + ".vqr");
  return exitDone;
}

}  // namespace

// The run in its phases: the summary; the checks and the preparation of the output; the
// channels' jobs; the commit.
ExitStatus convert(const std::string& inputArg, const std::string& outputName, std::ostream& out,
                   std::ostream& err, const std::atomic<int>& stop, ProgressReport* progress,
                   int threadLimit, int* committedLength) {
  const RunFailure fail(out, err, stop);
  ivqr input(inputArg);
  out << "Input VQR file -> " << inputArg << std::endl;
  if (input.Status() != vqr_status::ok) return fail("Can't read file : " + input.File());
  printInputSummary(input, out);

  int outLength = 0;
  if (!outputLengthOf(input, outLength)) {
    return fail("Output length out of range (at most 2147483647 samples) : " + outputName);
  }
  StagedOutput staged(outputName);
  if (const ExitStatus checked = checkOutputAndChannels(input, staged, outputName, out, fail, stop);
      checked != exitDone)
    return checked;
  out << "---------------------------------" << std::endl;

  vqr output;
  output.create(outputName);
  // Only the commit puts the output in place: on every other way out, no header.
  const DropChannelsOnExit noHeader(output);
  ChannelPairs pairs;
  if (const ExitStatus prepared =
          prepareOutput(input, output, outLength, outputName, pairs, out, fail);
      prepared != exitDone)
    return prepared;

  // The output is no more readable than its input header.
  const auto headerPermissions = static_cast<mode_t>(input.HeaderPermissions());
  const JobFailure first =
      convertChannels(pairs, staged, input.Length(), input.Sampling(), outLength, headerPermissions,
                      stop, progress, threadLimit);
  // The length that a reader of the committed header finds: its channels' longest
  // stretch, taken before the commit clears them.
  int length = 0;
  for (int i = 0; i < output.Channels(); ++i) length = std::max(length, output.Chan(i)->Length());
  const ExitStatus result =
      commitOutput(first, staged, output, headerPermissions, outputName, fail, stop);
  if (result == exitDone && committedLength != nullptr) *committedLength = length;
  return result;
}

ExitStatus runVqr2sec(int argc, char** argv, const std::atomic<int>& stop) {
  if (argc != 3) {
    printUsage();
    return exitUsage;
  }
  // Both streams give way to a stop, so that a full pipe or a stopped terminal cannot
  // hold a run that was asked to end; what they hold is written before this returns.
  StoppableOutput out(STDOUT_FILENO, stop);
  StoppableOutput err(STDERR_FILENO, stop);
  err << std::unitbuf;  // as the standard error stream: unbuffered, and
  err.tie(&out);        // what was printed before goes out first
  try {
    // The progress line only on a terminal: nothing changes for a log or a pipe.
    ProgressLine line(STDERR_FILENO);
    return convert(argv[1], argv[2], out, err, stop,
                   ::isatty(STDERR_FILENO) == 1 ? &line : nullptr);
  } catch (const std::bad_alloc&) {
    err << "Not enough memory for the conversion\n";
    return exitFailed;
  }
}

int runVqr2sec(int argc, char** argv) {
  const std::atomic<int> never{0};
  return runVqr2sec(argc, argv, never);
}
