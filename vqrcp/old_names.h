// The names by which a move read its input, for their removal once the new recording is
// in place. The directory they are in may be shared with processes that rename, replace
// or link any name in it meanwhile: each name is looked at (never followed) before the
// copy, relative to a descriptor of its directory held from then on, and removed only
// while it is still that very file (by device and inode), so that a file that another
// process put under an old name is never removed.
#ifndef VQR_VQRCP_OLD_NAMES_H
#define VQR_VQRCP_OLD_NAMES_H

#include <sys/types.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class ivqr;

namespace vqrcp {

class OldNames {
 public:
  // The input's header and the sample files that it stores samples in, as they are now.
  explicit OldNames(const ivqr& input);
  ~OldNames();
  OldNames(const OldNames&) = delete;
  OldNames& operator=(const OldNames&) = delete;

  // Removes the names, the header first, so that the old recording is never a header
  // over missing samples; a name already gone is done. False at the first that cannot
  // be removed, or that is now another file, which stays (its path in failed).
  bool remove(std::string& failed) const;

 private:
  struct Name {
    std::string path;  // as the input reads it
    int dir;           // its directory's descriptor, -1: none could be opened
    std::string name;  // in dir
    bool known;        // whether it was found before the copy, as file
    std::pair<dev_t, ino_t> file;
  };
  std::map<std::string, int> dirs;  // the descriptors, by the directory's path
  std::vector<Name> names;
};

}  // namespace vqrcp

#endif  // VQR_VQRCP_OLD_NAMES_H
