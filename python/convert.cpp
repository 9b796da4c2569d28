#include "python/convert.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "datafile/vqr.h"
#include "jobs/cpu_count.h"
#include "python/arguments.h"
#include "python/errors.h"
#include "python/texts.h"
#include "tool/convert.h"

namespace py = pybind11;

namespace vqrpy {

namespace {

constexpr const char* toOneSecondDoc =
    R"(to_one_second(input, output, threads=None)
--

Returns the output's length in samples (int), as the commit made it (the output is not
read back by its name, which another process may have replaced meanwhile). Converts the
data file INPUT (with or without ".vqr") into a new data file OUTPUT sampled at exactly
one second, with the same code as the vqr2sec program: every input sample goes to the
whole second at or before its instant (the later one wins within a second), every other
second is undefined, every channel is stored as "f4". The output is staged and put in
place whole at the end.

threads: how many channels are converted at once (None: as many as the CPUs the
process may use, as the program does); a Dask worker running several conversions
gives each its share. The output is the same whatever the number.

Ctrl-C (or any signal whose Python handler raises) stops the conversion at its next
step and raises what the handler raised, with nothing of the output left and an
existing file of that name as it was; only a signal that comes once the output is
being put in place is raised after it.

Nothing is printed and no process state is touched (no signal handlers). A failure
the program would report raises vqr.Error with the program's message: status is the
library's status of an input it refuses, else 1 (the program's exit status), and path
the input's header or the output concerned. Running out of memory raises MemoryError.)";

// Takes the summary and progress lines that the conversion writes, and keeps none.
class Discard : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The failure the conversion reported on its error stream, as vqr.Error.
[[noreturn]] void conversionFailed(const std::string& input, const std::string& output,
                                   const std::string& message) {
  const ivqr probe(input);
  const std::string header = probe.File() + ivqr::ext;
  const bool aboutInput = startsWith(message, "Can't read file") ||
                          startsWith(message, "Data reading error") ||
                          startsWith(message, "Error choosing channel");
  int status = exitFailed;
  if (startsWith(message, "Can't read file") && probe.Status() > vqr_status::ok)
    status = probe.Status();
  std::string path = aboutInput ? header : output;
  if (startsWith(message, "Error writing output vqr header")) path = output + ivqr::ext;
  throw FileError(status, path, "cannot convert " + header + " to " + output + ": " + message);
}

// The conversion on a thread of its own, so that the calling thread can keep the
// interpreter's signal handlers running: a handler that raises (Ctrl-C's
// KeyboardInterrupt) sets the stop flag, which the conversion looks at between its steps
// and ends on with nothing of its output left.
class Conversion {
 public:
  Conversion(std::string input, std::string output, int threads)
      : inputName(std::move(input)), outputName(std::move(output)), threadLimit(threads) {}
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;
  ~Conversion() {
    if (!worker.joinable()) return;
    stop = 1;
    const py::gil_scoped_release unlocked;
    worker.join();
  }

  // Runs the conversion to its end while the caller's signal handlers run every
  // checkEvery; true when one of them raised (its exception is then set).
  bool run() {
    try {
      worker = std::thread([this] { work(); });
    } catch (const std::system_error&) {
      // No thread to be had: the conversion on this thread, without stop requests.
      const py::gil_scoped_release unlocked;
      work();
      return false;
    }
    bool interrupted = false;
    for (;;) {
      {
        const py::gil_scoped_release unlocked;
        std::unique_lock<std::mutex> held(lock);
        if (finished.wait_for(held, checkEvery, [this] { return done; })) break;
      }
      // After a stop request the conversion only has to wind up: no more handlers run
      // meanwhile, the first one's exception stays set.
      if (!interrupted && PyErr_CheckSignals() != 0) {
        interrupted = true;
        stop = 1;
      }
    }
    const py::gil_scoped_release unlocked;
    worker.join();
    return interrupted;
  }

  // The length of the output that the commit put in place.
  int committed() const { return length; }

  ExitStatus result() const {
    if (thrown) std::rethrow_exception(thrown);
    return outcome;
  }
  std::string error() const { return err.str(); }

 private:
  static constexpr std::chrono::milliseconds checkEvery{50};

  void work() {
    try {
      Discard discard;
      std::ostream out(&discard);
      outcome = convert(inputName, outputName, out, err, stop, nullptr, threadLimit, &length);
    } catch (...) {
      // Out of memory, the conversion throws std::bad_alloc: MemoryError in Python.
      thrown = std::current_exception();
    }
    const std::lock_guard<std::mutex> held(lock);
    done = true;
    finished.notify_one();
  }

  const std::string inputName;
  const std::string outputName;
  const int threadLimit;
  std::atomic<int> stop{0};
  std::ostringstream err;
  ExitStatus outcome = exitFailed;
  int length = 0;
  std::exception_ptr thrown;
  std::mutex lock;
  std::condition_variable finished;
  bool done = false;
  std::thread worker;
};

int toOneSecond(py::handle inputName, py::handle outputName, py::handle threadCount) {
  const std::string input = pathOf(inputName, "input");
  const std::string output = pathOf(outputName, "output");
  int threads = 0;  // the CPUs the process may use
  if (!threadCount.is_none()) {
    const long long wanted = indexOf(threadCount, "threads");
    if (wanted < 1 || wanted > 1024)
      throw py::value_error("threads must be None or from 1 to 1024, not " +
                            std::to_string(wanted));
    threads = static_cast<int>(wanted);
  }
  Conversion conversion(input, output, threads);
  if (conversion.run()) throw py::error_already_set();
  // What the commit made, never read back by a name that another process may have
  // replaced or put a symlink at since.
  if (conversion.result() == exitDone) return conversion.committed();
  conversionFailed(input, output, firstLine(conversion.error()));
}

}  // namespace

void bindConvert(py::module_& module) {
  module.def("to_one_second", &toOneSecond, py::arg("input"), py::arg("output"),
             py::arg("threads") = py::none(), toOneSecondDoc);
  // The programs' rule for their threads, for the xarray engine's reads.
  module.def(
      "working_threads", [](long long items, int cap) { return workingThreads(items, cap); },
      py::arg("items"), py::arg("cap"),
      R"(working_threads(items, cap)
--

Returns an int: the threads for items work items, at most cap: the CPUs that the
process may run on (its affinity mask, bounded by its control group's CPU quota), never
more than items or cap; at least 1.)");
}

}  // namespace vqrpy
