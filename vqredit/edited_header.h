// A recording's header opened for update by vqredit, also one copied or renamed by hand.
#ifndef VQR_VQREDIT_EDITED_HEADER_H
#define VQR_VQREDIT_EDITED_HEADER_H

#include <string>
#include <vector>

#include "datafile/vqr.h"

namespace vqredit {

// The header of a recording, open for update: the setters change it, close writes it
// whole in place of the old one (the library's header replacement), and drop() leaves
// the old one as it was.
class EditedHeader : public vqr {
 public:
  // Opens name for update from bytes, the header as read once from its file. With
  // acceptRenamed, also a header that every reader refuses only because its [info]
  // "file" key names another data file (it was copied or renamed by hand): its sections
  // are read whole before that check, and writing it puts the header's own name there.
  // renamed tells whether that was so.
  bool openForEdit(const std::string& name, const std::string& bytes, bool acceptRenamed,
                   bool& renamed);

  // Lets the channel at list index name the sample file path (a path as File() gives
  // it, in the header's directory), its description otherwise unchanged. False when the
  // channel cannot be described so (then it stays as it was).
  bool nameSampleFile(int index, const std::string& path);

  // Closes without writing anything: the header stays as it was on disk.
  void drop() { clear_chans(); }
};

// What --fix-name does to a header copied or renamed by hand (renamed: its [info] "file"
// key named another data file). Each channel that stores samples in a file other than
// NAME.N (the header's own name and the channel's number) is given NAME.N where that is
// a regular file of exactly the size its stored samples take; one that keeps naming an
// existing file of another name is listed in foreign, one whose file is missing in
// missing. rewritten holds a line per key rewritten: "[info] file : OLD -> NEW" first
// when renamed, then "channel N file : OLD -> NEW"; foreign a line per channel, "channel
// N still names another recording's sample file OLD (NEW is missing or does not hold its
// samples)".
struct SampleFileRepair {
  std::vector<std::string> rewritten;
  std::vector<std::string> foreign;
  std::vector<std::string> missing;
  bool failed = false;  // a channel could not be given its new name
};
SampleFileRepair repairSampleFiles(EditedHeader& header, bool renamed);

}  // namespace vqredit

#endif  // VQR_VQREDIT_EDITED_HEADER_H
