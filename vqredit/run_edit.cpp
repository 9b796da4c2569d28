#include "vqredit/run_edit.h"

#include <cerrno>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/header_reason.h"
#include "cli/shown_text.h"
#include "datafile/staged_output.h"
#include "datafile/whole_file.h"
#include "vqredit/edited_header.h"
#include "vqredit/edits.h"

namespace vqredit {

namespace {

const char* const program = "vqredit";

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The request with each --like RECORDING replaced by the five fields it sets, where it
// stood, so that the options after it win. False, with the message, when a recording
// cannot be read.
bool withLikes(const Request& given, Request& request, std::string& problem) {
  request = given;
  request.info.clear();
  for (const Edit& edit : given.info) {
    if (edit.option != "--like") {
      request.info.push_back(edit);
      continue;
    }
    errno = 0;
    const ivqr like(edit.value);
    if (like.Status() != vqr_status::ok) {
      problem = like.File() + ivqr::ext + ": " + cli::headerReason(like.Status(), errno);
      return false;
    }
    request.info.push_back({"--site", like.Site()});
    request.info.push_back({"--latitude", like.Latitude()});
    request.info.push_back({"--longitude", like.Longitude()});
    request.info.push_back({"--height", like.Height()});
    request.info.push_back({"--comment", like.Comment()});
  }
  return true;
}

// The lines that name the header file, as every failure to reach it says them.
struct HeaderLines {
  std::string headerFile;
  std::string unreadable;
  std::string tooMany;
};

// Taken before the header is read, so that no writer changes it until it is replaced.
// The message of a failure, "" when taken.
std::string lockFault(FileInPlace& file, const HeaderLines& lines) {
  errno = 0;
  switch (file.lock()) {
    case FileInPlace::Locked::taken:
      break;
    case FileInPlace::Locked::held:
      return lines.headerFile + ": another run holds its lock " + file.lockPath();
    case FileInPlace::Locked::unmade:
      if (cli::openFileLimit(errno)) return lines.tooMany;
      return lines.headerFile + ": its lock file " + file.lockPath() + " cannot be made";
  }
  return "";
}

// The header's bytes; the message of a failure, "" when read.
std::string readFault(FileInPlace& file, const HeaderLines& lines, std::string& bytes) {
  errno = 0;
  switch (file.read(bytes)) {
    case FileInPlace::Read::done:
      break;
    case FileInPlace::Read::unreadable:
      return cli::openFileLimit(errno) ? lines.tooMany : lines.unreadable;
    case FileInPlace::Read::notRegular:
      // A FIFO would block the read, and a symlink would be replaced by a file.
      return lines.headerFile + ": is not a regular file";
  }
  return "";
}

// The edits applied to the header read (renamed: whether --fix-name found it under
// another recording's name), and read back; the message of a failure, "" when done.
std::string editFault(EditedHeader& header, const Options& options, bool renamed,
                      const std::string& headerFile, SampleFileRepair& repair) {
  Request request;
  std::string problem;
  if (!withLikes(options.request, request, problem)) return problem;
  if (options.fixName) {
    repair = repairSampleFiles(header, renamed);
    if (repair.failed)
      return headerFile + ": a channel's sample file cannot be renamed in the header";
    if (!repair.missing.empty()) return "Missing sample files : " + joined(repair.missing);
  }
  Fields edited;
  if (!apply(header, request, edited, problem)) return problem;
  return readBackFault(header, request, edited);
}

// The edited header in place of the old one; the message of a failure, "" when done.
std::string replaceFault(FileInPlace& file, const EditedHeader& header, const HeaderLines& lines) {
  std::ostringstream text;
  header.wrs(text, vqr_header::text);
  errno = 0;
  switch (file.replace(text.str())) {
    case FileInPlace::Replaced::done:
      break;
    case FileInPlace::Replaced::changed:
      return lines.headerFile + ": another file was put under its name meanwhile, and stays";
    case FileInPlace::Replaced::failed:
    case FileInPlace::Replaced::unsynced:
      return cli::unwritableFile(lines.headerFile, errno);
  }
  return "";
}

}  // namespace

int runEdit(const Options& options, std::ostream& out, std::ostream& err) {
  // A message names files and fields whose text a header chose: shown, never obeyed.
  const auto fail = [&](const std::string& line) {
    out.flush();
    err << program << ": " << cli::shown(line) << '\n';
    return 1;
  };
  EditedHeader header;
  // Every way out but the replacement leaves the header on disk as it was.
  const DropChannelsOnExit unwritten(header);
  header.vqrfile(options.recording);
  // The directory is opened once: the lock, the read and the replacement all go through
  // it, whatever another process renames meanwhile.
  errno = 0;
  FileInPlace file(header.File(), FileInPlace::Kind::header);
  const std::string& headerFile = file.path();
  const HeaderLines lines{headerFile,
                          headerFile + ": " + cli::headerReason(vqr_status::headerUnreadable),
                          headerFile + ": " + cli::tooManyOpenFiles};
  if (!file.opened()) return fail(cli::openFileLimit(errno) ? lines.tooMany : lines.unreadable);

  // A dry run writes nothing, not even the lock file.
  std::string problem = options.dryRun ? "" : lockFault(file, lines);
  std::string bytes;
  if (problem.empty()) problem = readFault(file, lines, bytes);
  if (!problem.empty()) return fail(problem);
  bool renamed = false;
  if (!header.openForEdit(options.recording, bytes, options.fixName, renamed))
    return fail(headerFile + ": " + cli::headerReason(header.Status()));
  // What a killed run on this recording left goes, under the lock; never a file that
  // the header reads.
  if (!options.dryRun) file.removeLeftovers(filesOf(header));
  SampleFileRepair repair;
  problem = editFault(header, options, renamed, headerFile, repair);
  if (!problem.empty()) return fail(problem);

  // The keys rewritten on standard output, the channels left naming another recording's
  // files on standard error; a dry run, whose standard output is the header, puts both
  // on standard error.
  std::ostream& listed = options.dryRun ? err : out;
  const auto report = [&] {
    for (const std::string& line : repair.rewritten) listed << cli::shown(line) << '\n';
    for (const std::string& line : repair.foreign)
      err << program << ": " << cli::shown(headerFile + ": " + line) << '\n';
  };
  if (options.dryRun) {
    header.wrs(out, vqr_header::text);
    out.flush();
  } else {
    problem = replaceFault(file, header, lines);
    if (!problem.empty()) return fail(problem);
  }
  report();
  return 0;
}

}  // namespace vqredit
