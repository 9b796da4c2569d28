// The names by which a move read its input, for their removal once the new recording is
// in place: each is looked at before the copy and removed only while it is still that
// very file (datafile/removable_names.h), so that a file that another process put under
// an old name is never removed.
#ifndef VQR_VQRCP_OLD_NAMES_H
#define VQR_VQRCP_OLD_NAMES_H

#include <string>

#include "datafile/removable_names.h"

class ivqr;

namespace vqrcp {

class OldNames {
 public:
  // The input's header and the sample files that it stores samples in, as they are now.
  explicit OldNames(const ivqr& input);
  OldNames(const OldNames&) = delete;
  OldNames& operator=(const OldNames&) = delete;

  // Removes the names, the header first, so that the old recording is never a header
  // over missing samples; a name already gone is done. False at the first that cannot
  // be removed, or that is now another file, which stays (its path in failed).
  bool remove(std::string& failed) const;

 private:
  RemovableNames names;
};

}  // namespace vqrcp

#endif  // VQR_VQRCP_OLD_NAMES_H
