#include "copying/file_messages.h"

#include "datafile/codes.h"
#include "datafile/ivqr.h"
#include "datafile/staged_output.h"

namespace copying {

std::string headerReason(int status) {
  switch (status) {
    case vqr_status::headerUnreadable:
      return "cannot be opened";
    case vqr_status::headerShort:
    case vqr_status::unknownHeader:
      return "is not a VQR header";
    case vqr_status::compressedHeader:
      return "is a compressed header, which cannot be read";
    case vqr_status::fileNameMismatch:
      return "its [info] file key names another data file (copied or renamed by hand: "
             "vqredit --fix-name repairs it)";
    case vqr_status::zeroSampling:
      return "its sampling interval is zero";
    default:
      return "is not a valid VQR header";
  }
}

std::string refusalMessage(const StagedOutput& staged, const std::string& base) {
  const std::string header = base + ivqr::ext;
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

}  // namespace copying
