// The names by which a move read its input, for their removal once the new recording is
// in place. The directory they are in may be shared with processes that rename, replace
// or link any name in it meanwhile: each name is looked at (never followed) before the
// copy, relative to a descriptor of its directory held from then on, and removed only
// while it is still that very file (by device and inode), so that a file that another
// process put under an old name is never removed.
//
// The header names its sample files, and whoever wrote it chose those names: a move
// links and removes only the sample files that are plainly the recording's own, in the
// header's own directory (a "file" key that is a bare name: no directory, no "..", no
// absolute path), found there as a regular file and not a symlink, and, in a sticky
// directory, owned by the header's owner. Every other sample file is copied and left
// where it is.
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
  using FileId = std::pair<dev_t, ino_t>;

  // The input's header and the sample files that it stores samples in, as they are now.
  explicit OldNames(const ivqr& input);
  ~OldNames();
  OldNames(const OldNames&) = delete;
  OldNames& operator=(const OldNames&) = delete;

  // Whether the sample file of the channel at list index is the recording's own, to be
  // linked (when it is still the file id) and removed; false: copied and left.
  bool movable(int index, FileId& id) const;

  // Removes the names, the header first, so that the old recording is never a header
  // over missing samples; a name already gone is done. False at the first that cannot
  // be removed, or that is now another file, which stays (its path in failed).
  bool remove(std::string& failed) const;

 private:
  struct Name {
    std::string path;  // as the input reads it
    std::string name;  // in dir
    bool known;        // whether it was found before the copy, as file
    FileId file;
  };
  int dir = -1;                     // the header's directory, -1: it could not be opened
  std::vector<Name> names;          // the header, then the movable sample files
  std::map<int, std::size_t> owns;  // list index of a channel -> its entry in names
};

}  // namespace vqrcp

#endif  // VQR_VQRCP_OLD_NAMES_H
