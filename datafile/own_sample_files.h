// Which sample files a program may link and remove when it moves a recording. The
// header names its sample files, and whoever wrote it chose those names: only a sample
// file that is plainly the recording's own is ever linked or removed, one in the
// header's own directory (a "file" key that is a bare name: no directory, no "..", no
// absolute path), found there as a regular file and not a symlink, and, in a sticky
// directory (whose files only their owners may remove), owned by the header's owner.
// Every other one is to be copied and left where it is.
//
//   OwnSampleFiles own(input);
//   std::pair<dev_t, ino_t> id;
//   if (own.owns(i, id)) { /* link the file id, and remove its name once done */ }
#ifndef VQR_DATAFILE_OWN_SAMPLE_FILES_H
#define VQR_DATAFILE_OWN_SAMPLE_FILES_H

#include <sys/types.h>

#include <map>
#include <string>
#include <utility>

class ivqr;

class OwnSampleFiles {
 public:
  using FileId = std::pair<dev_t, ino_t>;

  // The sample files of recording's channels that store samples, as they are now.
  explicit OwnSampleFiles(const ivqr& recording);

  // Whether the channel at list index stores its samples in a file of the recording's
  // own, which then was id.
  bool owns(int index, FileId& id) const;
  // Each such file's path (as the recording reads it) and identity, by list index.
  const std::map<int, std::pair<std::string, FileId>>& files() const { return own; }

 private:
  std::map<int, std::pair<std::string, FileId>> own;
};

#endif  // VQR_DATAFILE_OWN_SAMPLE_FILES_H
