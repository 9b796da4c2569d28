// vqredit: changes fields of a recording's header in place, its samples untouched.
// Exit status: 0 done, 1 an error, 2 wrong usage.
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <iostream>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "cli/header_reason.h"
#include "cli/shown_text.h"
#include "cli/standard_streams.h"
#include "datafile/recording_lock.h"
#include "vqredit/edited_header.h"
#include "vqredit/edits.h"
#include "vqredit/options.h"

namespace {

using namespace vqredit;

const char* const program = "vqredit";

int fail(const std::string& line) {
  std::cout.flush();
  // A message names files and fields whose text a header chose: shown, never obeyed.
  std::cerr << program << ": " << cli::shown(line) << '\n';
  return 1;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

int edit(const Options& options) {
  EditedHeader header;
  header.vqrfile(options.recording);
  const std::string headerFile = header.File() + ivqr::ext;
  // A FIFO would block the read, and a symlink would be replaced by a file.
  struct stat st;
  if (::lstat(headerFile.c_str(), &st) != 0)
    return fail(headerFile + ": " + cli::headerReason(vqr_status::headerUnreadable));
  if (!S_ISREG(st.st_mode)) return fail(headerFile + ": is not a regular file");

  // Taken before the header is read, so that no writer changes it until it is replaced.
  // A dry run writes nothing, not even the lock file.
  std::optional<RecordingLock> lock;
  if (!options.dryRun) {
    errno = 0;
    lock.emplace(header.File());
    if (lock->result() == RecordingLock::Result::held)
      return fail(headerFile + ": another run holds its lock " + lock->path());
    if (lock->result() == RecordingLock::Result::unmade && cli::openFileLimit(errno))
      return fail(headerFile + ": " + cli::tooManyOpenFiles);
    if (lock->result() == RecordingLock::Result::unmade)
      return fail(headerFile + ": its lock file " + lock->path() + " cannot be made");
  }

  bool renamed = false;
  errno = 0;
  if (!header.openForEdit(options.recording, options.fixName, renamed))
    return fail(headerFile + ": " + cli::headerReason(header.Status(), errno));
  SampleFileRepair repair;
  if (options.fixName) {
    repair = repairSampleFiles(header);
    if (repair.failed) {
      header.drop();
      return fail(headerFile + ": a channel's sample file cannot be renamed in the header");
    }
    if (!repair.missing.empty()) {
      header.drop();
      return fail("Missing sample files : " + joined(repair.missing));
    }
  }
  Fields edited;
  std::string problem;
  if (!apply(header, options.request, edited, problem)) {
    header.drop();
    return fail(problem);
  }
  problem = readBackFault(header, options.request, edited);
  if (!problem.empty()) {
    header.drop();
    return fail(problem);
  }
  if (options.dryRun) {
    header.wrs(std::cout, vqr_header::text);
    header.drop();
    return 0;
  }
  errno = 0;
  if (!header.close(vqr_header::text)) {
    const int error = errno;
    header.drop();
    if (cli::openFileLimit(error)) return fail(headerFile + ": " + cli::tooManyOpenFiles);
    return fail("Can't write file : " + headerFile);
  }
  for (const std::string& line : repair.rewritten) std::cout << cli::shown(line) << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Started with a standard stream closed, a program would print into the next file it
  // opens under that descriptor.
  if (!cli::openMissingStandardStreams()) return 1;
  // Past the file-size limit (ulimit -f) the header's write fails (EFBIG) and is
  // reported, instead of the signal ending the run with its temporary and lock left.
  (void)::signal(SIGXFSZ, SIG_IGN);
  Options options;
  std::string problem;
  switch (parse(argc, argv, options, problem)) {
    case cli::Parsed::fault:
      return cli::usageFault(program, problem, std::cerr);
    case cli::Parsed::help:
      return cli::printText(std::cout, usage(), std::cerr);
    case cli::Parsed::version:
      return cli::printText(std::cout, cli::versionText(program), std::cerr);
    case cli::Parsed::run:
      break;
  }
  const int status = edit(options);
  std::cout.flush();
  if (!std::cout) return fail("Error writing standard output");
  return status;
}
