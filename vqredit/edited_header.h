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
  // Opens name for update. With acceptRenamed, also a header that every reader refuses
  // only because its [info] "file" key names another data file (it was copied or renamed
  // by hand): its sections are read whole before that check, and writing it puts the
  // header's own name there. renamed tells whether that was so.
  bool openForEdit(const std::string& name, bool acceptRenamed, bool& renamed);

  // Lets the channel at list index name the sample file path (a path as File() gives
  // it, in the header's directory), its description otherwise unchanged. False when the
  // channel cannot be described so (then it stays as it was).
  bool nameSampleFile(int index, const std::string& path);

  // Closes without writing anything: the header stays as it was on disk.
  void drop() { clear_chans(); }
};

// What --fix-name does to the sample files of a header: each channel that stores samples
// and names a file that is missing is given NAME.N (the header's own name and the
// channel's number) where that exists. rewritten holds a line per key rewritten,
// "channel N file : OLD -> NEW"; missing the files still missing.
struct SampleFileRepair {
  std::vector<std::string> rewritten;
  std::vector<std::string> missing;
  bool failed = false;  // a channel could not be given its new name
};
SampleFileRepair repairSampleFiles(EditedHeader& header);

}  // namespace vqredit

#endif  // VQR_VQREDIT_EDITED_HEADER_H
