// A whole data file written staged: the library's way to replace a data file so that a
// failure leaves the old one exactly as it was.
//
//   StagedOutput staged("out");
//   if (!staged.prepare(1)) return;        // refused: see refusal()
//   vqr out;
//   out.create("out");
//   chan* c = out.add(1, vqr_code::f4, 0);
//   if (staged.stage(*c, bytes) != StagedOutput::Staging::ready) return;
//   c->write(n, values);
//   if (!staged.finish(*c)) return;        // the samples of c are written
//   if (!staged.commit(out)) return;       // the old output is left as it was
//
// The output's directory may be shared with processes that rename, replace or link any
// name in it between two calls: the writer never follows a symlink, never writes through a
// file it did not make, and refuses an output that would replace or remove a file its
// caller reads. A failure anywhere before the commit's last rename leaves the old output
// exactly as it was. finish makes a channel's samples durable (fdatasync, on the thread
// that wrote them) before the commit, so that after a crash of the machine the disk holds
// the old output whole, the new one whole or, inside the renames, no header.
//
// One writer at a time: prepare takes the output's lock (datafile/recording_lock.h, never
// waiting), whose file the destructor removes. A staged channel borrows its file's
// descriptor from the writer: it must be finished, or deleted, before the writer goes.
//
// What the commit does step by step, and what a kill or a crash of the machine leaves:
// README.md, "An existing output" (the tool's outputs are written by this writer); the
// names of the temporaries and the lock: datafile/internal/staged_names.h.
#ifndef VQR_DATAFILE_STAGED_OUTPUT_H
#define VQR_DATAFILE_STAGED_OUTPUT_H

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "datafile/recording_lock.h"

class chan;
class ivqr;
class LockFile;
class vqr;

class StagedOutput {
 public:
  // A file by its device and inode.
  using FileId = std::pair<dev_t, ino_t>;
  // What a reader of the caller's input opens (see filesOf): its files, and the names by
  // which it reaches them (a directory and a name in it).
  // A name that is only another name of an input file (a hard link that the input does
  // not read it by) is refused too, unless linksMayGo: replacing or removing it leaves
  // the input as it is, and a move, whose new names are links of its input's files,
  // finds them there after a run that was killed. A leftover of that kind always goes.
  struct InputFiles {
    std::set<FileId> files;
    std::set<std::pair<FileId, std::string>> names;
    bool linksMayGo = false;
  };

  explicit StagedOutput(const std::string& base);
  // Without a commit, removes every temporary file; always removes the lock file.
  ~StagedOutput();
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  // Checks that base can name an output of channels channels (a readable name in an
  // existing directory, final names within its file-name limit, none of them a
  // directory), that none of the files the run may replace or remove (base.vqr,
  // base.1 .. base.channels, the sample files base.N that the header being replaced
  // names, the lock and the leftovers) is one of untouchable, takes the output's lock
  // (never waiting) and removes the temporaries that a killed run on the same output
  // left. False: refused, nothing made or removed.
  bool prepare(int channels, const InputFiles& untouchable);
  bool prepare(int channels) { return prepare(channels, InputFiles()); }

  // Why prepare refused: the name (an unreadable name, a missing directory or names past
  // the limit), a directory under the final name refusedFile(), the file refusedFile()
  // that is one of the untouchable ones, or the lock file refusedFile() that cannot be
  // made (or is not a regular file) or that another run holds.
  enum class Refusal { none, name, inTheWay, untouchable, lockUnmade, lockHeld };
  Refusal refusal() const { return refused; }
  const std::string& refusedFile() const { return refusedPath; }
  // The errno with which the directory or the lock file could not be opened for a
  // refusal (a name or lockUnmade); 0 where no open failed.
  int refusalError() const { return refusedError; }

  // A new file is never more readable than what it is made from: it is made with the
  // permission bits of its sources (their 0777 bits only, never set-user-ID, set-group-ID
  // or sticky: chan::FilePermissions, ivqr::HeaderPermissions) less the umask, as every
  // new file is. A file made from no file (an output written from values) gets anyone's,
  // 0666, less the umask.
  static constexpr mode_t fromNoFile = 0666;

  enum class Staging { ready, noRoom, failed };
  // Gives target a new, empty sample file beside its final one, with permissions less
  // the umask, and opens it there, reserving room for bytes where the file system can.
  // noRoom: the reservation found the disk or the quota full; failed: the file cannot be
  // made. Safe to call from several threads, one channel each.
  Staging stage(chan& target, std::uint64_t bytes, mode_t permissions = fromNoFile);
  // Takes from target's staged file the permission bits that permissions lacks: for a
  // file made from several (a join), staged with the first one's and narrowed by each
  // other's before any of their samples is written. False when target is not staged or
  // the mode cannot be set.
  bool narrow(chan& target, mode_t permissions);
  enum class Linking { linked, refused, failed };
  // Gives target, in place of a new file, the sample file of source (a channel of the
  // same code in another recording) under a second name: a hard link, staged and
  // committed as a new file is, so that a recording moved on one file system copies no
  // sample. The file must hold exactly the stored samples of source, which target then
  // stores (chan::adopt), and target must store none yet. refused: the system refuses
  // the link (another file system, EXDEV; a link it does not allow, EPERM; no /proc to
  // link an open file by) or the file holds more than those samples: stage and copy
  // instead; failed: target or the file cannot be used.
  // Safe to call from several threads, one channel each.
  Linking link(chan& target, const chan& source);
  // The same for the file expected alone: a file under source's name that is another
  // (replaced meanwhile, or a symlink leading elsewhere) is refused, to be copied.
  Linking link(chan& target, const chan& source, const FileId& expected);
  // Done with the samples of a staged channel: closes its sample file (giving it its
  // temporary name), so that only the channels being written hold open files. False when
  // its samples were not all written or the file could not be kept.
  // Safe to call from several threads, one channel each.
  bool finish(chan& target);

  // Puts output in place under base (its channels are finished and closed first) and
  // removes the sample files named base.N by the replaced header that the new output
  // does not have (an empty output has none, so all of them go); in a sticky directory
  // only those of the replaced header's owner.
  // False when the header cannot be written or is refused by the reader, a check or a
  // rename fails (then the old output is as it was), or the directory cannot be synced
  // (then the new output is in place).
  bool commit(vqr& output);
  // The same with the new header made with permissions (less the umask): the input
  // header's, for an output made from a recording. Without them the header keeps the
  // replaced header's permissions, or is new with fromNoFile less the umask.
  bool commit(vqr& output, mode_t permissions);

 private:
  struct Staged;   // one staged file: its descriptor, names and identity
  struct Parked;   // one old file moved aside by the commit
  struct Parking;  // where the commit moves the old files

  bool refuse(Refusal why, const std::string& name);
  bool checkName(int channels);
  // Whether name in the directory, found as st, is one of the input's: a name that it
  // reads through, or a name of one of its files (for a leftover, only of a file that
  // has no other name).
  bool inputUses(const std::string& name, const struct stat& st, bool leftover) const;
  // False: the input uses name, or it cannot be told.
  bool untouched(const std::string& name, bool leftover = false);
  bool takeLock();
  void releaseLock();
  std::vector<std::string> leftovers() const;
  // The sample files base.N (names in the directory) of the header being replaced.
  std::vector<std::string> oldSampleFiles() const;
  // A new staged file for baseName + tail, written through its descriptor.
  std::unique_ptr<Staged> makeFile(const std::string& tail, mode_t mode);
  bool stageable(const std::string& final);  // a sample file's final name under base
  bool isOurs(const std::string& name, const FileId& id) const;
  bool removeOurs(const std::string& name, const FileId& id) const;  // true: removed
  // Removes name when it is still the parked file id (an old one, perhaps a symlink, or
  // the empty file made for it); true: removed.
  bool removeParked(const std::string& name, const FileId& id) const;
  bool headerAccepted(const std::string& text) const;
  bool park(const std::string& name, std::vector<Parked>& parked);
  void undo(const std::vector<std::pair<std::string, std::string>>& renamed);
  bool commitWith(vqr& output, int permissions);  // -1: the replaced header's
  // The commit's steps, in order: the staged files of output's channels in their order,
  // each finished (false: one failed); the new header written and synced under its
  // temporary name; every staged file still ours and every old file to remove not the
  // input's; each old file parked; all renamed into place (or all renamed back); the
  // parked files removed.
  bool stagedOf(vqr& output, std::vector<Staged*>& placing);
  bool writeHeader(const std::string& text, int permissions);
  bool stillOurs(const std::vector<Staged*>& placing, std::vector<std::string>& removed);
  bool parkOld(const std::vector<Staged*>& placing, const std::vector<std::string>& removed,
               Parking& parking);
  bool placeAll(const std::vector<Staged*>& placing, const Parking& parking);
  void removeOld(const std::vector<Parked>& parked);
  Linking linkFile(chan& target, const chan& source, const FileId* expected);

  std::string base;
  std::string dir;       // the directory part of base, as given
  std::string baseName;  // the file-name part of base
  int dirFd = -1;
  std::size_t limit = 0;  // the directory's file-name limit, 0: none
  std::string lockFile;
  std::unique_ptr<LockFile> lock;  // taken by prepare
  FileId dirId{};                  // the output's directory
  bool sticky = false;             // whether it is sticky (only owners remove files)
  InputFiles untouchable;
  std::vector<std::string> oldFiles;  // the replaced header's sample files base.N
  Refusal refused = Refusal::none;
  std::string refusedPath;
  int refusedError = 0;
  std::mutex staging;  // guards files and unnamed
  std::map<chan*, std::unique_ptr<Staged>> files;
  bool unnamed = true;  // unnamed files until the file system refuses one
  std::unique_ptr<Staged> header;
  std::vector<std::pair<std::string, FileId>> leftBehind;  // to remove at the end
};

// The files of file (its header and its sample files), as they are now: the files their
// names lead to, the symlinks on the way, and each of those names (its directory and the
// name in it). What a writer must not replace or remove while file is its input.
StagedOutput::InputFiles filesOf(const ivqr& file);

// Whether path leads to one of the files of file (filesOf), under whatever name: the one
// same-file test by device and inode, for a program that must not write over a
// recording it shows.
bool isFileOf(const ivqr& file, const std::string& path);

// Keeps a staged output's header from being written on any way out but the commit (a
// failure, a stop, an exception such as running out of memory): a vqr writes its header
// when it goes, unless its channels were dropped, which this does when it goes. Declared
// right after the output, it goes first; the writer then removes the staged files.
class DropChannelsOnExit {
 public:
  explicit DropChannelsOnExit(vqr& output) : output(output) {}
  DropChannelsOnExit(const DropChannelsOnExit&) = delete;
  DropChannelsOnExit& operator=(const DropChannelsOnExit&) = delete;
  ~DropChannelsOnExit();

 private:
  vqr& output;
};

#endif  // VQR_DATAFILE_STAGED_OUTPUT_H
