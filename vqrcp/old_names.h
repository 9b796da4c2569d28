// The names by which a move read its input, for their removal once the new recording is
// in place: each is looked at before the copy and removed only while it is still that
// very file (datafile/removable_names.h), so that a file that another process put under
// an old name is never removed. Of the sample files, only the recording's own are linked
// and removed (datafile/own_sample_files.h): whoever wrote the header chose their names,
// and every other one is copied and left where it is.
#ifndef VQR_VQRCP_OLD_NAMES_H
#define VQR_VQRCP_OLD_NAMES_H

#include <string>

#include "datafile/own_sample_files.h"
#include "datafile/removable_names.h"

class ivqr;

namespace vqrcp {

class OldNames {
 public:
  using FileId = OwnSampleFiles::FileId;

  // The input's header and its own sample files that store samples, as they are now.
  explicit OldNames(const ivqr& input);
  OldNames(const OldNames&) = delete;
  OldNames& operator=(const OldNames&) = delete;

  // Whether the sample file of the channel at list index is the recording's own, to be
  // linked (when it is still the file id) and removed; false: copied and left.
  bool movable(int index, FileId& id) const { return own.owns(index, id); }

  // Removes the names, the header first, so that the old recording is never a header
  // over missing samples; a name already gone is done. False at the first that cannot
  // be removed, or that is now another file, which stays (its path in failed).
  bool remove(std::string& failed) const;

 private:
  OwnSampleFiles own;
  RemovableNames names;
};

}  // namespace vqrcp

#endif  // VQR_VQRCP_OLD_NAMES_H
