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
// Sample files are written under temporary names in the output's own directory; only the
// commit touches what an earlier run left there. It writes the new header whole under a
// temporary name and syncs it, removes the old header, renames the sample files and then
// the header into place, removes the old sample files, and syncs the directory. A run
// therefore ends with the new output whole, the old one exactly as it was (or none), or,
// when it is killed inside the commit's renames, no header at all: never a header over
// samples that it does not describe. Sample files are not synced: the output can always
// be made again from its input, and a sample file that did not reach the disk before a
// crash comes back short, which every reader reports.
#ifndef VQR_DATAFILE_STAGED_OUTPUT_H
#define VQR_DATAFILE_STAGED_OUTPUT_H

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class chan;
class vqr;

class StagedOutput {
 public:
  explicit StagedOutput(const std::string& base);
  // Without a commit, removes every temporary file; always removes the lock file.
  ~StagedOutput();
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  // Checks that base can name an output of channels channels (a readable name in an
  // existing directory, final names within its file-name limit, none of them a
  // directory), takes the output's lock (base.vqr.lock, never waiting) and removes the
  // temporaries that a killed run on the same output left. False: refused, nothing made.
  bool prepare(int channels);

  // Why prepare refused: the name (an unreadable name, a missing directory or names past
  // the limit), a directory under the final name refusedFile(), or the lock file
  // refusedFile() that cannot be made or that another run holds.
  enum class Refusal { none, name, inTheWay, lockUnmade, lockHeld };
  Refusal refusal() const { return refused; }
  const std::string& refusedFile() const { return refusedPath; }

  enum class Staging { ready, noRoom, failed };
  // Gives target a new, empty sample file under a temporary name beside its final one and
  // opens it there, reserving room for bytes where the file system can. noRoom: the
  // reservation found the disk or the quota full; failed: the file cannot be made.
  // Safe to call from several threads, one channel each.
  Staging stage(chan& target, std::uint64_t bytes);
  // Done with the samples of a staged channel: closes its sample file, so that only the
  // channels being written hold open files. False when its samples were not all written.
  // Safe to call from several threads, one channel each.
  bool finish(chan& target);

  // Puts output in place under base (its channels are closed first) and removes the
  // sample files named base.N by the replaced header that the new output does not have
  // (an empty output has none, so all of them go).
  // False when the header cannot be written (then nothing of the old output was touched)
  // or a rename fails.
  bool commit(vqr& output);

 private:
  void takeLock();
  void removeLeftovers() const;
  // The sample files base.N of the header being replaced that the new output lacks.
  std::vector<std::string> replacedSampleFiles() const;
  // For each staged sample file, "" or an empty file of our temporary pattern made for
  // the old file under its final name to be renamed onto, so that the commit's rename
  // of the new file frees nothing and the old file is removed only once the new header
  // is in place: freeing a large file's blocks takes its time (0.3 s for 800 MB where
  // the file system discards blocks as they are freed), and would otherwise hold the
  // commit where a kill leaves no header. Made before the old output is touched; where
  // one cannot be made, the rename replaces the old file itself.
  std::vector<std::string> parkings();

  std::string base;
  std::string dir;
  std::string lockPath;
  int lockFd = -1;
  Refusal refused = Refusal::none;
  std::string refusedPath;
  std::mutex staging;                                        // guards samples, descriptors
  std::vector<std::pair<std::string, std::string>> samples;  // temporary, final
  std::map<chan*, int> descriptors;  // of the staged channels not finished yet
  std::string headerTemporary;
  std::vector<std::string> parkedFiles;  // see parkings(); always removed at the end
  bool committed = false;
};

// Whether name (a directory entry) is a temporary file of an output whose file-name part
// is baseName in a directory with the file-name limit limit (0: none known).
bool isStagedTemporary(const std::string& name, const std::string& baseName, std::size_t limit);

#endif  // VQR_DATAFILE_STAGED_OUTPUT_H
