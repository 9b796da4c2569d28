// The library's system calls (datafile/internal/system_calls.h) passed through hooks that a
// test sets, for its fault, race and crash tests. While a Hooks lives, every call of the
// seam can be
//   - failed: the k-th call (from 1, counting every call of every thread) fails with EIO,
//     or every call from the k-th on does, or the process ends just before it as a SIGKILL
//     then would (exit status killedStatus); failAt(k, fault);
//   - paused: before the first call of a kind on a file ("open" of "rec.vqr", the
//     "renameAt" onto "out.vqr"), the test's callback runs on the calling thread, the
//     place to rename, swap or link names as another process would; pauseBefore(kind,
//     file, callback), or pauseWhen(predicate, callback) for any other choice of call;
//   - recorded: calls() gives every call made so far, in the order in which they ended,
//     each with its kind (the entry's name), the file it is on (a path or a name in a
//     directory, or the name by which its descriptor was opened), the directory of a call
//     relative to one, offsets, sizes, result and errno, the file's device and inode, the
//     thread that made it, and
//     (keepWrittenBytes) the bytes that each write and copy put in the file;
//   - synced in memory only: the syncs succeed without waiting for the disk
//     (withoutDiskSyncs).
// Thread-safe: calls are counted, paused and recorded one at a time under one lock; a
// callback runs without it, and the calls that the callback makes itself through the seam
// pass unhooked. Only one Hooks at a time; its destructor gives the system's calls back and
// leaves the record for reading.
//
//   system_call_hooks::Hooks hooks;
//   hooks.pauseBefore("renameAt", "out.vqr", [&](const system_call_hooks::Call&) {
//     ::rename((dir / "x").c_str(), (dir / "out.1").c_str());  // as another process would
//   });
//   run();
//   for (const system_call_hooks::Call& call : hooks.calls()) ...
//
// failing_calls.h is the older, narrower face of the same hooks.
#ifndef VQR_TESTS_SUPPORT_SYSTEM_CALL_HOOKS_H
#define VQR_TESTS_SUPPORT_SYSTEM_CALL_HOOKS_H

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "datafile/internal/system_calls.h"

namespace system_call_hooks {

using FileId = std::pair<dev_t, ino_t>;

struct Call {
  std::string kind;  // the entry's name: "open", "pwrite", "renameAt", ...
  // The file the call is on: the path or the name in dir that it was given, else the name
  // by which its descriptor was opened or linked ("" when unknown or unnamed).
  std::string name;
  std::string to;                  // renameAt's and linkUnnamed's new name
  std::string dir;                 // for a call relative to a directory: the path that opened it
  std::string source;              // copyFileRange's source, by its descriptor's name
  int fd = -1;                     // the descriptor it is on; for a call that opens one, the result
  int sourceFd = -1;               // copyFileRange's source
  std::int64_t offset = -1;        // pread, pwrite; copyFileRange's offset in the file
  std::int64_t sourceOffset = -1;  // copyFileRange's offset in the source
  std::int64_t size = -1;          // the bytes asked for (reads, writes, copies, reserve, truncate)
  bool creates = false;            // openLock: made the lock file
  std::thread::id thread;          // that made the call
  long result = 0;
  int error = 0;      // errno of a failed call
  FileId file{};      // the file of fd, where it has one
  std::string text;   // "kind" plus the names it was given, as failing_calls' log has it
  std::string bytes;  // what a write or copy put in the file, when kept

  // Whether the call is on file: its name (for renameAt and linkUnnamed the new one), or
  // that name's last component.
  bool isOn(const std::string& file) const;
};

// What the k-th call does: fail with EIO, also every call after it (failsFromThen), or end
// the process before it is made, as a SIGKILL just then would.
enum class Fault { fails, failsFromThen, kills };
constexpr int killedStatus = 128 + 9;

using Callback = std::function<void(const Call&)>;
using Predicate = std::function<bool(const Call&)>;

namespace detail {

struct Pause {
  Predicate which;
  Callback then;
  bool done = false;
};

struct Descriptor {
  std::string name, dir;
  FileId file{};
};

struct State {
  std::mutex lock;
  int failAt = 0;
  Fault fault = Fault::fails;
  bool named = false;  // createUnnamed refused, uncounted, as where there are no unnamed files
  bool keepBytes = false;
  bool diskSyncs = true;           // false: a sync succeeds without writing anything back
  std::vector<std::string> texts;  // every call counted, in the order made
  std::string failed;              // the k-th call's text, once failed
  std::vector<Pause> pauses;
  std::vector<Call> calls;                // in the order ended
  std::map<int, Descriptor> descriptors;  // the names of the open descriptors
};

// The hooks' one state, shared by every thread.
State& state();

}  // namespace detail

class Hooks {
 public:
  Hooks();
  ~Hooks();
  Hooks(const Hooks&) = delete;
  Hooks& operator=(const Hooks&) = delete;

  // The k-th call (from 1) does what fault says; 0 or k past the last call: none does.
  void failAt(int k, Fault fault = Fault::fails);
  // The staged writer finds no unnamed files (createUnnamed fails with EOPNOTSUPP, not
  // counted) and makes named ones.
  void withoutUnnamedFiles();
  // The syncs are counted, failed and recorded as every call, but succeed without waiting
  // for the disk: for tests that compare what a run leaves in the page cache, where a sync
  // changes nothing (a power cut is replayed on a real disk, with real syncs).
  void withoutDiskSyncs();
  // Records the bytes of each write and copy (Call::bytes).
  void keepWrittenBytes();
  // Runs then, once, before the first call of kind on file (Call::isOn).
  void pauseBefore(const std::string& kind, const std::string& file, Callback then);
  // Runs then, once, before the first call for which which is true (called under the
  // hooks' lock: it must not make calls through the seam).
  void pauseWhen(Predicate which, Callback then);
  // Whether each pause set so far has run, in the order they were set.
  std::vector<bool> paused() const;

  // Every call ended so far, in order.
  std::vector<Call> calls() const;
  // The text of the call that failAt failed, "" while none has.
  std::string failed() const;
};

}  // namespace system_call_hooks

#endif  // VQR_TESTS_SUPPORT_SYSTEM_CALL_HOOKS_H
