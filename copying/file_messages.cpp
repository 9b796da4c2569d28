/*
 * Turns refusals and failures met while copying into message text. An output refused before
 * staging goes through refusalMessage, a staging that gave no file through stagingProblem, which
 * hands a failed write on to unwritable. Error numbers come in as arguments, so a caller must save
 * errno before another call changes it.
 */
#include "copying/file_messages.h"

#include "cli/header_reason.h"
#include "datafile/ivqr.h"
#include "datafile/staged_output.h"

namespace copying {

std::string refusalMessage(const StagedOutput& staged, const std::string& base,
                           const char* inputs) {
  // Tested before the error number, so a clash with an input is reported as such whatever error
  // came with it.
  if (staged.refusal() == StagedOutput::Refusal::untouchable)
    return std::string("The output would overwrite a file of ") + inputs + " : " +
           staged.refusedFile();
  const std::string header = base + ivqr::ext;
  // Outranks the refusals below: running out of descriptors would otherwise read as, say, a lock
  // file that cannot be made.
  if (cli::openFileLimit(staged.refusalError())) return header + ": " + cli::tooManyOpenFiles;
  switch (staged.refusal()) {
    case StagedOutput::Refusal::inTheWay:
      return "A directory is in the way of the output : " + staged.refusedFile();
    case StagedOutput::Refusal::lockHeld:
      return header + ": another run holds its lock " + staged.refusedFile();
    case StagedOutput::Refusal::lockUnmade:
      return header + ": its lock file " + staged.refusedFile() + " cannot be made";
    default:
      return "Not a name a data file can have (a missing directory, white space a header "
             "cannot keep, a control character or too long) : " +
             base;
  }
}

std::string stagingProblem(StagedOutput::Staging staging, const chan& target,
                           const std::string& base, int error) {
  switch (staging) {
    case StagedOutput::Staging::noRoom:
      return "Not enough disk space for the output : " + base;
    case StagedOutput::Staging::failed:
      return unwritable(target, error);
    case StagedOutput::Staging::ready:
      break;
  }
  return "";
}

std::string unreadable(const ivqr& input, const chan& source, int error) {
  return input.File() + ": channel " + std::to_string(source.Channel()) + ": " +
         cli::unreadableReason(error);
}

std::string unwritable(const chan& target, int error) {
  return cli::unwritableFile(target.File(), error);
}

}  // namespace copying
