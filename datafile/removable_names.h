// Names of files, looked at now and removed later only while each still holds the file it
// held then: for a program that removes what it has read once its result is in place (a
// move). The directories they are in may be shared with processes that rename, replace
// or link any name in them meanwhile: each name is looked at (never followed) relative to
// a descriptor of its directory, held from then on, and removed only while it is still
// that very file (by device and inode), so that a file that another process put under
// the name is never removed.
//
//   RemovableNames names({"in.vqr", "in.1"});
//   ... the copy, committed ...
//   std::string failed;
//   if (!names.remove(failed)) report(failed);
#ifndef VQR_DATAFILE_REMOVABLE_NAMES_H
#define VQR_DATAFILE_REMOVABLE_NAMES_H

#include <sys/types.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class RemovableNames {
 public:
  // The paths as they are now.
  explicit RemovableNames(const std::vector<std::string>& paths);
  ~RemovableNames();
  RemovableNames(const RemovableNames&) = delete;
  RemovableNames& operator=(const RemovableNames&) = delete;

  // Removes the names in their order; a name already gone is done. False at the first
  // that cannot be removed, or that is now another file, which stays (its path in
  // failed).
  bool remove(std::string& failed) const;

 private:
  struct Name {
    std::string path;  // as given
    int dir;           // its directory's descriptor, -1: none could be opened
    std::string name;  // in dir
    bool known;        // whether it was found when looked at, as file
    std::pair<dev_t, ino_t> file;
  };
  std::map<std::string, int> dirs;  // the descriptors, by the directory's path
  std::vector<Name> names;
};

#endif  // VQR_DATAFILE_REMOVABLE_NAMES_H
