// The vqr2sec conversion: a data file sampled at more than one second re-gridded to
// exactly one second.
#ifndef VQR_TOOL_CONVERT_H
#define VQR_TOOL_CONVERT_H

#include <atomic>
#include <iosfwd>
#include <string>

// Results of a run. exitStopped is no exit status: the run ended early on a stop request,
// with nothing of its output left, and the caller decides how to end (the program ends
// with the signal that asked for the stop).
enum ExitStatus : int { exitDone = 0, exitFailed = 1, exitUsage = 2, exitStopped = -1 };

class ProgressReport;

// Converts the data file inputArg into a one-second data file under the base name
// outputName. The summary and progress lines go to out, the one error line of a failure
// to err; nothing else is printed and no process-wide state is touched. The output is
// staged and put in place whole at the end (see StagedOutput). The input's channels are
// read and written in bounded stretches, never held whole, on as many threads as the
// process may run on and its limits can give their buffers and files (see
// affordableWorkers); what is printed, written and returned is what one thread gives.
// stop is looked at between the steps of the run (each channel checked, each channel
// written, before the commit): a value other than 0 ends the run with exitStopped, as it
// does a failure met after the request (a wait that the stop signal cut short fails).
// progress, if given, is told when the samples are being written (see ProgressReport).
// threadLimit, when above 0, is the number of threads to use in place of the CPUs the
// process may run on (a caller running several conversions at once gives each its share).
// Running out of memory throws std::bad_alloc, on whichever thread it happened, as a run
// on one thread would, after what staged output there was has been removed.
// committedLength, if given, receives the length of the output that the commit put in
// place (on exitDone), so that a caller need not read back a name that another process
// may have replaced since.
ExitStatus convert(const std::string& inputArg, const std::string& outputName, std::ostream& out,
                   std::ostream& err, const std::atomic<int>& stop,
                   ProgressReport* progress = nullptr, int threadLimit = 0,
                   int* committedLength = nullptr);

// The program on its command line (argv[1] input, argv[2] output base name), on the
// standard streams: the usage screen for any other number of arguments, else convert,
// with a progress line on standard error when that is a terminal.
ExitStatus runVqr2sec(int argc, char** argv, const std::atomic<int>& stop);
// The same without stop requests; returns the exit status.
int runVqr2sec(int argc, char** argv);

#endif  // VQR_TOOL_CONVERT_H
