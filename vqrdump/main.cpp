// vqrdump: shows what a VQR data file holds: its description with a check of its sample
// files, its samples as CSV, their statistics, or a quick-look plot.
// Exit status: 0 done, 1 an error or a faulty sample file, 2 wrong usage.
#include <csignal>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "cli/header_reason.h"
#include "cli/selection.h"
#include "cli/standard_streams.h"
#include "datafile/vqr.h"
#include "vqrdump/csv.h"
#include "vqrdump/describe.h"
#include "vqrdump/description_json.h"
#include "vqrdump/gaps_report.h"
#include "vqrdump/options.h"
#include "vqrdump/plot.h"
#include "vqrdump/plot_file.h"
#include "vqrdump/sample_files.h"
#include "vqrdump/stats_report.h"

namespace {

using namespace vqrdump;

int fail(const std::string& line) {
  std::cerr << line << '\n';
  return 1;
}

// The description is printed even when sample files are at fault; the faults decide the
// exit status, so that "vqrdump rec" checks a recording in a script.
int describeFile(const ivqr& file, const Options& options, const std::vector<int>& chosen) {
  const int problems = reportSampleFiles(file, chosen, std::cerr);
  if (options.json)
    describeJson(file, chosen, options.time, std::cout);
  else
    describe(file, chosen, options.time, std::cout);
  return problems > 0 ? 1 : 0;
}

int plotFile(ivqr& file, const Options& options, const std::vector<int>& chosen,
             const cli::Rows& rows) {
  const auto render = [&](std::string& picture) {
    std::vector<Envelope> envelopes;
    const int failed = channelEnvelopes(file, chosen, rows, options.width, envelopes);
    if (failed >= 0) return fail(channelProblemLine(file, *file.Chan(failed), "cannot be read"));
    std::ostringstream svg;
    writePlot(file, chosen, rows, options.width, options.time, envelopes, svg);
    picture = svg.str();
    return 0;
  };
  if (options.plotFile != "-") return savePlot(file, options.plotFile, render, std::cerr);
  // To standard output, which run() checks.
  std::string svg;
  const int failed = render(svg);
  if (failed == 0) std::cout << svg;
  return failed;
}

// --csv, --stats, --plot and --gaps read samples: a faulty sample file among the chosen channels
// stops them before any output.
int showSamples(ivqr& file, const Options& options, const std::vector<int>& chosen) {
  cli::Rows rows;
  std::string problem;
  if (!cli::chooseRows(file, options.range, options.time, rows, problem))
    return fail("vqrdump: " + problem);
  if (reportSampleFiles(file, chosen, std::cerr) > 0) return 1;
  if (options.mode == Mode::plot) return plotFile(file, options, chosen, rows);
  int failed = -1;
  if (options.mode == Mode::csv)
    failed = writeCsv(file, chosen, rows, options, std::cout);
  else if (options.mode == Mode::gaps)
    failed = writeGaps(file, chosen, rows, options, std::cout);
  else
    failed = writeStats(file, chosen, rows, options, std::cout);
  if (failed >= 0) return fail(channelProblemLine(file, *file.Chan(failed), "cannot be read"));
  return 0;
}

int run(int argc, char** argv) {
  Options options;
  std::string problem;
  switch (parse(argc, argv, options, problem)) {
    case cli::Parsed::fault:
      return cli::usageFault("vqrdump", problem, std::cerr);
    case cli::Parsed::help:
      return cli::printText(std::cout, usage(), std::cerr);
    case cli::Parsed::version:
      return cli::printText(std::cout, cli::versionText("vqrdump"), std::cerr);
    case cli::Parsed::run:
      break;
  }

  ivqr file(options.file);
  if (file.Status() != vqr_status::ok)
    return fail("vqrdump: " + file.File() + ": " + cli::headerReason(file.Status()));
  std::vector<int> chosen;
  if (!cli::chooseChannels(file, options.channels, chosen, problem))
    return fail("vqrdump: " + problem);

  const int status = options.mode == Mode::describe ? describeFile(file, options, chosen)
                                                    : showSamples(file, options, chosen);
  std::cout.flush();
  if (!std::cout) return fail("Error writing standard output");
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Started with a standard stream closed, a program would print into the next file it
  // opens under that descriptor.
  if (!cli::openMissingStandardStreams()) return 1;
  // Past the file-size limit a write fails (EFBIG) and is reported, instead of the
  // signal ending the run with the plot's temporary file left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Whatever was printed before stays; the line says why the rest is missing.
    std::cout.flush();
    return fail("vqrdump: Not enough memory");
  }
}
