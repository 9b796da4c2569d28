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
// name in it between two calls. The writer holds a descriptor of the directory and makes,
// renames and removes every file relative to it, never following a symlink; it writes a
// file only through the descriptor that made it (an unnamed file where the file system
// has them, given a temporary name once written, else a new file under a temporary name),
// and it removes or renames only names that hold the file it made, or the old output's
// files, which it checks by device and inode first. Files that its caller reads (the
// input of a conversion) are never among them: an output that would replace or remove
// one is refused.
//
// finish makes a channel's samples durable (fdatasync, on the thread that wrote them; the
// write-back is started after each large block, datafile/internal/sample_file.h). The
// commit writes the new header whole and reads it back with the library's own reader
// (a header that no reader would accept is never committed), syncs it, parks the old
// header, then the old sample files that the new output lacks and those that new ones
// replace, under temporary names, renames the new files into place, the header last, and
// only then removes what it parked, and syncs the directory. A failure inside the commit
// renames everything back: the old output stays exactly as it was. Only a kill inside
// the commit's renames (or a failure of that undo) can leave no header, and never a
// header over samples that it does not describe, nor the new header beside old sample
// files that it does not name. So too after a crash of the machine at any instant: the
// samples reach the disk before the header that describes them, and the names of a
// directory reach it in the order they were made (as a journaled file system keeps them),
// so that the disk holds the old output whole, the new one whole or, inside the renames,
// no header (tests/*/crash_states_test.cpp).
//
// One writer at a time: prepare takes the output's lock (datafile/recording_lock.h, never
// waiting), whose file the destructor removes. A staged channel borrows its file's
// descriptor from the writer: it must be finished, or deleted, before the writer goes.
// The temporary files' and the lock's names are described in
// datafile/internal/staged_names.h.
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

  enum class Staging { ready, noRoom, failed };
  // Gives target a new, empty sample file beside its final one and opens it there,
  // reserving room for bytes where the file system can. noRoom: the reservation found
  // the disk or the quota full; failed: the file cannot be made.
  // Safe to call from several threads, one channel each.
  Staging stage(chan& target, std::uint64_t bytes);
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
  // Done with the samples of a staged channel: closes its sample file (giving it its
  // temporary name), so that only the channels being written hold open files. False when
  // its samples were not all written or the file could not be kept.
  // Safe to call from several threads, one channel each.
  bool finish(chan& target);

  // Puts output in place under base (its channels are finished and closed first) and
  // removes the sample files named base.N by the replaced header that the new output
  // does not have (an empty output has none, so all of them go).
  // False when the header cannot be written or is refused by the reader, a check or a
  // rename fails (then the old output is as it was), or the directory cannot be synced
  // (then the new output is in place).
  bool commit(vqr& output);

 private:
  struct Staged;  // one staged file: its descriptor, names and identity
  struct Parked;  // one old file moved aside by the commit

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

  std::string base;
  std::string dir;       // the directory part of base, as given
  std::string baseName;  // the file-name part of base
  int dirFd = -1;
  std::size_t limit = 0;  // the directory's file-name limit, 0: none
  std::string lockFile;
  std::unique_ptr<LockFile> lock;  // taken by prepare
  FileId dirId{};                  // the output's directory
  InputFiles untouchable;
  std::vector<std::string> oldFiles;  // the replaced header's sample files base.N
  Refusal refused = Refusal::none;
  std::string refusedPath;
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
