// The file replacement's system calls (datafile/system_calls.h) swapped for ones
// that count themselves and fail the k-th call with EIO, or end the process there as a
// kill would, for the k-th-call fault tests.
// The staged writer's temporary files are unnamed ones (where the file system has them)
// or named ones: FailCall takes the kind, so that both are tried.
#ifndef VQR_TESTS_SUPPORT_FAILING_CALLS_H
#define VQR_TESTS_SUPPORT_FAILING_CALLS_H

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "datafile/system_calls.h"

namespace failing_calls {

// What the swapped calls did: each call as "name argument", in order, and the one that
// failed ("" when none did).
// What the k-th call does: fail with EIO, also every call after it (failsFromThen), or
// end the process before it is made, as a SIGKILL just then would (the exit status is
// then killedStatus).
enum class Fault { fails, failsFromThen, kills };
constexpr int killedStatus = 128 + 9;

struct Log {
  int failAt = 0;
  bool named = false;  // no unnamed files: the writer falls back to named ones
  Fault fault = Fault::fails;
  std::vector<std::string> calls;
  std::string failed;
};

inline Log& log() {
  static Log current;
  return current;
}

// Counts a call; true (errno EIO) when it is the one to fail.
// A program may make its calls from several threads (a copy's channels): they are
// counted one at a time.
inline bool fails(const std::string& call) {
  static std::mutex counting;
  const std::lock_guard<std::mutex> hold(counting);
  Log& l = log();
  l.calls.push_back(call);
  const int count = static_cast<int>(l.calls.size());
  if (count < l.failAt || (count > l.failAt && l.fault != Fault::failsFromThen)) return false;
  if (l.fault == Fault::kills) ::_exit(killedStatus);
  if (count == l.failAt) l.failed = call;
  errno = EIO;
  return true;
}

inline const system_calls::table& own() { return system_calls::systemTable(); }

inline const system_calls::table& failing() {
  static const system_calls::table calls{
      [](const char* path, mode_t mode) {
        return fails(std::string("create ") + path) ? -1 : own().create(path, mode);
      },
      [](int fd, const void* bytes, std::size_t size) -> ssize_t {
        return fails("write") ? -1 : own().write(fd, bytes, size);
      },
      [](int fd) { return fails("fsync") ? -1 : own().fsync(fd); },
      // A failed close still releases the descriptor, as close(2) does.
      [](int fd) { return fails("close") ? (own().close(fd), -1) : own().close(fd); },
      [](const char* from, const char* to) {
        return fails(std::string("rename ") + from + " " + to) ? -1 : own().rename(from, to);
      },
      [](const char* path) {
        return fails(std::string("unlink ") + path) ? -1 : own().unlink(path);
      },
      [](const char* dir) {
        return fails(std::string("syncDirectory ") + dir) ? -1 : own().syncDirectory(dir);
      },
      [](const char* path) {
        return fails(std::string("openDirectory ") + path) ? -1 : own().openDirectory(path);
      },
      [](int dir) { return fails("nameLimit") ? -1L : own().nameLimit(dir); },
      [](const char* path) {
        return fails(std::string("openToLink ") + path) ? -1 : own().openToLink(path);
      },
      [](int dir, const char* name, mode_t mode) {
        return fails(std::string("createAt ") + name) ? -1 : own().createAt(dir, name, mode);
      },
      [](int dir, mode_t mode) {
        if (log().named) {  // not counted: the file system has no unnamed files
          errno = EOPNOTSUPP;
          return -1;
        }
        return fails("createUnnamed") ? -1 : own().createUnnamed(dir, mode);
      },
      [](int fd, int dir, const char* name) {
        return fails(std::string("linkUnnamed ") + name) ? -1 : own().linkUnnamed(fd, dir, name);
      },
      [](int dir, const char* name, bool create) {
        return fails(std::string("openLock ") + name) ? -1 : own().openLock(dir, name, create);
      },
      [](int fd) { return fails("lock") ? -1 : own().lock(fd); },
      [](int fd, struct stat* st) { return fails("fileStatus") ? -1 : own().fileStatus(fd, st); },
      [](int dir, const char* name, struct stat* st) {
        return fails(std::string("statusAt ") + name) ? -1 : own().statusAt(dir, name, st);
      },
      [](int dir, const char* name, struct stat* st) {
        return fails(std::string("statusThroughAt ") + name) ? -1
                                                             : own().statusThroughAt(dir, name, st);
      },
      [](int fd, mode_t mode) { return fails("changeMode") ? -1 : own().changeMode(fd, mode); },
      [](int dir, const char* from, const char* to) {
        return fails(std::string("renameAt ") + from + " " + to) ? -1
                                                                 : own().renameAt(dir, from, to);
      },
      [](int dir, const char* name) {
        return fails(std::string("unlinkAt ") + name) ? -1 : own().unlinkAt(dir, name);
      },
      [](int dir, std::vector<std::string>* names) {
        return fails("listDirectory") ? -1 : own().listDirectory(dir, names);
      },
      [](int dir) { return fails("syncDirectoryAt") ? -1 : own().syncDirectoryAt(dir); },
      [](int fd, off_t bytes) { return fails("reserve") ? -1 : own().reserve(fd, bytes); },
      [](int fd, uid_t owner, gid_t group) {
        return fails("changeOwner") ? -1 : own().changeOwner(fd, owner, group);
      }};
  return calls;
}

// While it lives, call k (from 1) fails, or ends the process; k past the last call: none
// does. named: the staged writer finds no unnamed files and makes named ones.
class FailCall {
 public:
  explicit FailCall(int k, bool named = false, Fault fault = Fault::fails) {
    log() = Log{};
    log().failAt = k;
    log().named = named;
    log().fault = fault;
    system_calls::calls() = failing();
  }
  ~FailCall() { system_calls::calls() = own(); }
  FailCall(const FailCall&) = delete;
  FailCall& operator=(const FailCall&) = delete;
};

// Runs work, which returns an exit status, in a child process that its k-th call ends as
// a SIGKILL just before that call would; returns the child's exit status: killedStatus
// where it got that far, work's own where it made fewer calls (k is past its last), -1
// where no child could be made or it did not exit.
template <typename Work>
int exitOfRunKilledBefore(int k, bool named, const Work& work) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const FailCall kill(k, named, Fault::kills);
    ::_exit(work());
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Whether the call that failed is of this kind ("create", "rename", ...).
inline bool failedIs(const std::string& kind) {
  return log().failed.compare(0, kind.size() + 1, kind + " ") == 0 || log().failed == kind;
}

}  // namespace failing_calls

#endif  // VQR_TESTS_SUPPORT_FAILING_CALLS_H
