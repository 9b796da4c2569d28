#include "python/convert.h"

#include <atomic>
#include <sstream>
#include <streambuf>
#include <string>

#include "datafile/vqr.h"
#include "python/errors.h"
#include "python/texts.h"
#include "tool/convert.h"

namespace py = pybind11;

namespace vqrpy {

namespace {

constexpr const char* toOneSecondDoc =
    "to_one_second(input, output) -> int\n\n"
    "Converts the data file INPUT (with or without \".vqr\") into a new data file OUTPUT\n"
    "sampled at exactly one second, with the same code as the vqr2sec program: every input\n"
    "sample goes to the whole second at or before its instant (the later one wins within a\n"
    "second), every other second is undefined, every channel is stored as \"f4\". The\n"
    "output is staged and put in place whole at the end. Returns the output's length in\n"
    "samples.\n\n"
    "Nothing is printed and no process state is touched (no signal handlers). A failure\n"
    "the program would report raises vqr.Error with the program's message: status is the\n"
    "library's status of an input it refuses, else 1 (the program's exit status), and path\n"
    "the input's header or the output concerned. Running out of memory raises MemoryError.";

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

int toOneSecond(py::handle inputName, py::handle outputName) {
  const std::string input = pathOf(inputName, "input");
  const std::string output = pathOf(outputName, "output");
  Discard discard;
  std::ostream out(&discard);
  std::ostringstream err;
  const std::atomic<int> noStop{0};
  {
    const py::gil_scoped_release unlocked;
    // Out of memory, the conversion throws std::bad_alloc: MemoryError in Python.
    const ExitStatus result = convert(input, output, out, err, noStop);
    if (result == exitDone) {
      const ivqr converted(output + ivqr::ext);  // an output named x.vqr is x.vqr.vqr
      if (converted.Status() != vqr_status::ok)
        failed("cannot read the converted file", converted.File() + ivqr::ext, converted.Status());
      return converted.Length();
    }
  }
  conversionFailed(input, output, firstLine(err.str()));
}

}  // namespace

void bindConvert(py::module_& module) {
  module.def("to_one_second", &toOneSecond, py::arg("input"), py::arg("output"), toOneSecondDoc);
}

}  // namespace vqrpy
