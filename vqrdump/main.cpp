// vqrdump: shows what a VQR data file holds: its description with a check of its sample
// files, its samples as CSV, their statistics, or a quick-look plot.
// Exit status: 0 done, 1 an error or a faulty sample file, 2 wrong usage.
#include <cerrno>
#include <csignal>
#include <iostream>
#include <new>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/grid.h"
#include "cli/header_reason.h"
#include "cli/selection.h"
#include "cli/shown_text.h"
#include "cli/standard_streams.h"
#include "datafile/staged_output.h"
#include "datafile/vqr.h"
#include "datafile/whole_file.h"
#include "vqrdump/csv.h"
#include "vqrdump/describe.h"
#include "vqrdump/description_json.h"
#include "vqrdump/gaps_report.h"
#include "vqrdump/options.h"
#include "vqrdump/plot.h"
#include "vqrdump/sample_files.h"
#include "vqrdump/separated_output.h"
#include "vqrdump/stats_report.h"

namespace {

using namespace vqrdump;

// A message names files whose names a header chose: shown, never obeyed.
int fail(const std::string& line) {
  std::cerr << cli::shown(line) << '\n';
  return 1;
}

// The description is printed even when sample files are at fault; the faults decide the
// exit status, so that "vqrdump rec" checks a recording in a script.
int describeFile(const ivqr& file, const Options& options, const std::vector<int>& chosen,
                 std::ostream& out) {
  const int problems = reportSampleFiles(file, chosen, std::cerr);
  if (options.json)
    describeJson(file, chosen, options.time, out);
  else
    describe(file, chosen, options.time, out);
  return problems > 0 ? 1 : 0;
}

int plotFile(ivqr& file, const Options& options, const std::vector<int>& chosen,
             const cli::Rows& rows) {
  const bool toOutput = options.plotFile == "-";  // standard output
  if (!toOutput && isFileOf(file, options.plotFile))
    return fail("vqrdump: The plot would overwrite a file of the recording : " + options.plotFile);
  std::vector<Envelope> envelopes;
  const int failed = channelEnvelopes(file, chosen, rows, options.width, envelopes);
  if (failed >= 0)
    return fail(channelProblemLine(file, *file.Chan(failed), cli::unreadableReason(errno)));
  std::ostringstream svg;
  writePlot(file, chosen, rows, options.width, options.time, envelopes, svg);
  if (toOutput) {
    std::cout << svg.str();
    return 0;  // run() checks standard output
  }
  errno = 0;
  if (!replaceFile(options.plotFile, svg.str())) {
    if (cli::openFileLimit(errno))
      return fail("vqrdump: " + options.plotFile + ": " + cli::tooManyOpenFiles);
    return fail("vqrdump: Can't write file : " + options.plotFile);
  }
  return 0;
}

// --csv, --stats, --plot and --gaps read samples: a faulty sample file among the chosen channels
// stops them before any output.
int showSamples(ivqr& file, const Options& options, const std::vector<int>& chosen,
                const std::string& named, std::ostream& out) {
  cli::Rows rows;
  std::string problem;
  if (!cli::chooseRows(file, options.range, options.time, rows, problem))
    return fail("vqrdump: " + named + problem);
  if (reportSampleFiles(file, chosen, std::cerr) > 0) return 1;
  if (options.mode == Mode::plot) return plotFile(file, options, chosen, rows);
  int failed = -1;
  errno = 0;
  if (options.mode == Mode::csv)
    failed = writeCsv(file, chosen, rows, options, out);
  else if (options.mode == Mode::gaps)
    failed = writeGaps(file, chosen, rows, options, out);
  else
    failed = writeStats(file, chosen, rows, options, out);
  if (failed >= 0)
    return fail(channelProblemLine(file, *file.Chan(failed), cli::unreadableReason(errno)));
  return 0;
}

// One recording, its instants in the form its grid needs. Among several, a message about
// the channels or rows asked for names the recording it concerns ("vqrdump: NAME: ...").
int showRecording(const std::string& name, Options options, bool several, std::ostream& out) {
  errno = 0;
  ivqr file(name);
  if (file.Status() != vqr_status::ok)
    return fail("vqrdump: " + file.File() + ": " + cli::headerReason(file.Status(), errno));
  options.time = cli::gridForm(file, options.time.form);
  const std::string named = several ? file.File() + ": " : "";
  std::vector<int> chosen;
  std::string problem;
  if (!cli::chooseChannels(file, options.channels, chosen, problem))
    return fail("vqrdump: " + named + problem);
  return options.mode == Mode::describe ? describeFile(file, options, chosen, out)
                                        : showSamples(file, options, chosen, named, out);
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

  int status = 0;
  if (options.files.size() == 1) {
    status = showRecording(options.files[0], options, false, std::cout);
  } else {
    // One block per recording in the order named; one that fails is reported and left out.
    SeparatedOutput blocks(std::cout,
                           options.json ? SeparatedOutput::jsonArray : SeparatedOutput::textBlocks);
    for (const std::string& name : options.files)
      if (showRecording(name, options, true, blocks.next()) != 0) status = 1;
    blocks.finish();
  }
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
