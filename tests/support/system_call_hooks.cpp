// The system-call hooks of system_call_hooks.h: their one state, the hooked table and the
// calls of a Hooks.
#include "support/system_call_hooks.h"

namespace system_call_hooks {

// Replaces the library's table of system calls with wrappers that can pause, fail and record each
// call. A wrapper describes its call in a Call and hands it to hooked, which runs before (names,
// pause, count, fault), then the system's own function, then after (result, record, descriptor
// names). All of them share one State under one mutex, held neither during the system's call nor
// during a test's callback. A Hooks resets that State and installs the table when made; its
// destructor only puts the system's table back, so the record stays until the next Hooks.
bool Call::isOn(const std::string& file) const {
  const std::string& own = kind == "renameAt" || kind == "linkUnnamed" ? to : name;
  if (own == file) return true;
  // "/tmp/a/rec.vqr" is matched by "rec.vqr" and by the full path, but not by "a/rec.vqr".
  const std::size_t slash = own.rfind('/');
  return slash != std::string::npos && own.compare(slash + 1, std::string::npos, file) == 0;
}

namespace detail {

State& state() {
  static State current;
  return current;
}

namespace {

// Per thread, so that while one thread runs a callback the calls of the others are still counted
// and recorded.
bool& inCallback() {
  thread_local bool inside = false;
  return inside;
}

// The hooks make their own calls through this table; going through system_calls::calls() would
// lead back into the wrappers.
const system_calls::table& own() { return system_calls::systemTable(); }

// The call with the names of its descriptors filled in (under the lock).
void describe(State& s, Call& call) {
  // Only a call that was given neither a name nor a directory takes them from its descriptor: a
  // pwrite on descriptor 7, opened as "rec.vqr", becomes a call on "rec.vqr".
  if (call.fd >= 0 && call.name.empty() && call.dir.empty()) {
    const auto found = s.descriptors.find(call.fd);
    if (found != s.descriptors.end()) {
      call.name = found->second.name;
      call.dir = found->second.dir;
      call.file = found->second.file;
    }
  }
  if (call.sourceFd >= 0) {
    const auto found = s.descriptors.find(call.sourceFd);
    if (found != s.descriptors.end()) call.source = found->second.name;
  }
}

// The caller holds the lock. A descriptor not opened through the hooks gives "".
std::string dirName(State& s, int dir) {
  const auto found = s.descriptors.find(dir);
  return found == s.descriptors.end() ? std::string() : found->second.name;
}

// Before a call: its pause, then its count. True (errno EIO) when it is to fail.
bool before(Call& call) {
  State& s = state();
  Callback then;
  {
    const std::lock_guard<std::mutex> hold(s.lock);
    // Comes before the pauses, whose predicates look at the names filled in here.
    describe(s, call);
    for (Pause& pause : s.pauses) {
      if (pause.done || !pause.which(call)) continue;
      // Marked under the lock before the callback runs, so that no second thread can run it too.
      // The callback is copied out because it runs unlocked, when the list of pauses may grow.
      pause.done = true;
      then = pause.then;
      // One call runs at most one pause; a second pause that also matches waits for the next
      // matching call.
      break;
    }
  }
  if (then) {
    inCallback() = true;
    then(call);
    inCallback() = false;
  }
  const std::lock_guard<std::mutex> hold(s.lock);
  s.texts.push_back(call.text);
  const int count = static_cast<int>(s.texts.size());
  // With failAt 3, calls 1 and 2 go through and call 3 fails; call 4 goes through under fails and
  // fails under failsFromThen.
  if (count < s.failAt || (count > s.failAt && s.fault != Fault::failsFromThen)) return false;
  // _exit runs no destructors or exit handlers and flushes no stdio buffers, which is what makes
  // it resemble a SIGKILL. The status is 137.
  if (s.fault == Fault::kills) ::_exit(killedStatus);
  // Under failsFromThen the later failures do not overwrite the first one's text.
  if (count == s.failAt) s.failed = call.text;
  return true;
}

// A negative descriptor or a failed status gives the zero FileId, which after takes to mean "not
// known yet". The call may change errno.
FileId fileOf(int fd) {
  struct stat st;
  return fd >= 0 && own().fileStatus(fd, &st) == 0 ? FileId{st.st_dev, st.st_ino} : FileId{};
}

// After a call: its record, and the names of the descriptors it opened, linked or closed.
void after(Call& call, long result, int error) {
  call.result = result;
  call.error = result < 0 ? error : 0;
  const bool opens = call.kind == "open" || call.kind == "openToLink" ||
                     call.kind == "openDirectory" || call.kind == "createAt" ||
                     call.kind == "createUnnamed" || call.kind == "openAt" ||
                     call.kind == "openLock";
  if (opens && result >= 0) {
    call.fd = static_cast<int>(result);
    call.file = fileOf(call.fd);
  } else if (call.fd >= 0 && call.file == FileId{} && call.kind != "close") {
    call.file = fileOf(call.fd);
  }
  State& s = state();
  const std::lock_guard<std::mutex> hold(s.lock);
  // A reused descriptor number simply gets the new file's names.
  if (opens && result >= 0)
    s.descriptors[call.fd] = {call.name, call.dir, call.file};
  else if (call.kind == "linkUnnamed" && result == 0 && s.descriptors.count(call.fd) != 0 &&
           s.descriptors[call.fd].name.empty())
    s.descriptors[call.fd].name = call.to;
  else if (call.kind == "close")
    s.descriptors.erase(call.fd);
  s.calls.push_back(std::move(call));
}

// Runs make (the system's own call) between before and after; a failed call gives -1.
template <typename Make>
auto hooked(Call call, const Make& make) -> decltype(make()) {
  if (inCallback()) return make();
  // A call chosen to fail is never made, so the files stay as they were. errno is set after the
  // record, since after may make a status call of its own.
  if (before(call)) {
    after(call, -1, EIO);
    errno = EIO;
    return -1;
  }
  const auto result = make();
  // Saved at once and restored at the end, so that the library sees the errno of its own call and
  // not that of the bookkeeping.
  const int error = errno;
  // The copied bytes never pass through this process, so they are read back from the source, at
  // the offset noted before the call and for the length really copied.
  if (call.kind == "copyFileRange" && result > 0 && state().keepBytes) {
    call.bytes.resize(static_cast<std::size_t>(result));
    own().pread(call.sourceFd, &call.bytes[0], call.bytes.size(),
                static_cast<off_t>(call.sourceOffset));
  }
  after(call, static_cast<long>(result), error);
  errno = error;
  return result;
}

// A sync (fsync, fdatasync, a directory's, the write-back hint) as the system makes it, or,
// withoutDiskSyncs, a success that leaves the disk to the kernel.
template <typename Sync>
int sync(const Sync& make) {
  return state().diskSyncs ? make() : 0;
}

// The text is fixed here, before describe adds a descriptor's name: a rename reads "renameAt a b",
// a pwrite just "pwrite".
Call named(const char* kind, const std::string& name, const std::string& to = "") {
  Call call;
  call.kind = kind;
  call.thread = std::this_thread::get_id();
  call.name = name;
  call.to = to;
  call.text = std::string(kind) + (name.empty() ? "" : " " + name) + (to.empty() ? "" : " " + to);
  return call;
}

Call at(const char* kind, int dir, const std::string& name, const std::string& to = "") {
  Call call = named(kind, name, to);
  // The lock is released on return, as it must be: before takes it again, and std::mutex is not
  // recursive.
  const std::lock_guard<std::mutex> hold(state().lock);
  call.dir = dirName(state(), dir);
  return call;
}

// The name stays empty for describe to fill in from the descriptor.
Call on(const char* kind, int fd) {
  Call call = named(kind, "");
  call.fd = fd;
  return call;
}

// The directory's path goes into dir and name stays empty, so a pause on such a call has to test
// dir through pauseWhen; isOn does not see it.
Call onDir(const char* kind, int dir) {
  Call call = on(kind, dir);
  const std::lock_guard<std::mutex> hold(state().lock);
  call.dir = dirName(state(), dir);
  return call;
}

Call writes(const char* kind, int fd, const void* bytes, std::size_t size, std::int64_t offset) {
  Call call = on(kind, fd);
  call.size = static_cast<std::int64_t>(size);
  call.offset = offset;
  if (state().keepBytes) call.bytes.assign(static_cast<const char*>(bytes), size);
  return call;
}

// The hooked table, every entry set by its name.
system_calls::table hookedTable() {
  system_calls::table t;
  t.open = [](const char* path, int flags, mode_t mode) {
    return hooked(named("open", path), [&] { return own().open(path, flags, mode); });
  };
  t.openToLink = [](const char* path) {
    return hooked(named("openToLink", path), [&] { return own().openToLink(path); });
  };
  t.openDirectory = [](const char* path) {
    return hooked(named("openDirectory", path), [&] { return own().openDirectory(path); });
  };
  t.createAt = [](int dir, const char* name, mode_t mode) {
    return hooked(at("createAt", dir, name), [&] { return own().createAt(dir, name, mode); });
  };
  t.createUnnamed = [](int dir, mode_t mode) {
    {
      // The inner block gives the lock back before at and hooked take it.
      const std::lock_guard<std::mutex> hold(state().lock);
      if (state().named) {  // not counted: the file system has no unnamed files
        errno = EOPNOTSUPP;
        return -1;
      }
    }
    return hooked(at("createUnnamed", dir, ""), [&] { return own().createUnnamed(dir, mode); });
  };
  t.linkUnnamed = [](int fd, int dir, const char* name) {
    // The new name goes into to and the descriptor into fd, which is how after finds the entry to
    // name.
    Call call = at("linkUnnamed", dir, "", name);
    call.fd = fd;
    return hooked(call, [&] { return own().linkUnnamed(fd, dir, name); });
  };
  t.openAt = [](int dir, const char* name) {
    return hooked(at("openAt", dir, name), [&] { return own().openAt(dir, name); });
  };
  t.openLock = [](int dir, const char* name, bool create) {
    Call call = at("openLock", dir, name);
    call.creates = create;
    return hooked(call, [&] { return own().openLock(dir, name, create); });
  };
  t.statusAt = [](int dir, const char* name, struct stat* st) {
    return hooked(at("statusAt", dir, name), [&] { return own().statusAt(dir, name, st); });
  };
  t.statusThroughAt = [](int dir, const char* name, struct stat* st) {
    return hooked(at("statusThroughAt", dir, name),
                  [&] { return own().statusThroughAt(dir, name, st); });
  };
  t.renameAt = [](int dir, const char* from, const char* to) {
    return hooked(at("renameAt", dir, from, to), [&] { return own().renameAt(dir, from, to); });
  };
  t.unlinkAt = [](int dir, const char* name) {
    return hooked(at("unlinkAt", dir, name), [&] { return own().unlinkAt(dir, name); });
  };
  t.listDirectory = [](int dir, std::vector<std::string>* names) {
    return hooked(onDir("listDirectory", dir), [&] { return own().listDirectory(dir, names); });
  };
  t.nameLimit = [](int dir) {
    return hooked(onDir("nameLimit", dir), [&] { return own().nameLimit(dir); });
  };
  t.syncDirectoryAt = [](int dir) {
    // sync sits inside hooked, so a sync that is skipped is still counted, paused, failed and
    // recorded.
    return hooked(onDir("syncDirectoryAt", dir),
                  [&] { return sync([&] { return own().syncDirectoryAt(dir); }); });
  };
  t.read = [](int fd, void* bytes, std::size_t size) {
    Call call = on("read", fd);
    call.size = static_cast<std::int64_t>(size);
    return hooked(call, [&] { return own().read(fd, bytes, size); });
  };
  t.pread = [](int fd, void* bytes, std::size_t size, off_t offset) {
    Call call = on("pread", fd);
    call.size = static_cast<std::int64_t>(size);
    call.offset = offset;
    return hooked(call, [&] { return own().pread(fd, bytes, size, offset); });
  };
  t.write = [](int fd, const void* bytes, std::size_t size) {
    // A plain write goes to the file's current position, which is not looked up; -1 stands for
    // that.
    return hooked(writes("write", fd, bytes, size, -1),
                  [&] { return own().write(fd, bytes, size); });
  };
  t.pwrite = [](int fd, const void* bytes, std::size_t size, off_t offset) {
    return hooked(writes("pwrite", fd, bytes, size, offset),
                  [&] { return own().pwrite(fd, bytes, size, offset); });
  };
  t.copyFileRange = [](int from, off_t* fromOffset, int to, off_t* toOffset, std::size_t size) {
    // The call counts as being on the destination. Both offsets are copied now because the
    // system's call advances them: after 4096 bytes copied from 0, *fromOffset is 4096 while
    // sourceOffset is still 0. Neither pointer may be null.
    Call call = on("copyFileRange", to);
    call.sourceFd = from;
    call.sourceOffset = *fromOffset;
    call.offset = *toOffset;
    call.size = static_cast<std::int64_t>(size);
    return hooked(call, [&] { return own().copyFileRange(from, fromOffset, to, toOffset, size); });
  };
  t.reserve = [](int fd, off_t bytes) {
    Call call = on("reserve", fd);
    call.size = bytes;
    return hooked(call, [&] { return own().reserve(fd, bytes); });
  };
  t.truncate = [](int fd, off_t size) {
    Call call = on("truncate", fd);
    call.size = size;
    return hooked(call, [&] { return own().truncate(fd, size); });
  };
  t.fsync = [](int fd) {
    return hooked(on("fsync", fd), [&] { return sync([&] { return own().fsync(fd); }); });
  };
  t.fdatasync = [](int fd) {
    return hooked(on("fdatasync", fd), [&] { return sync([&] { return own().fdatasync(fd); }); });
  };
  t.syncFileRange = [](int fd, off_t offset, off_t bytes) {
    Call call = on("syncFileRange", fd);
    call.offset = offset;
    call.size = bytes;
    return hooked(call,
                  [&] { return sync([&] { return own().syncFileRange(fd, offset, bytes); }); });
  };
  t.fileStatus = [](int fd, struct stat* st) {
    return hooked(on("fileStatus", fd), [&] { return own().fileStatus(fd, st); });
  };
  t.changeMode = [](int fd, mode_t mode) {
    return hooked(on("changeMode", fd), [&] { return own().changeMode(fd, mode); });
  };
  t.changeOwner = [](int fd, uid_t owner, gid_t group) {
    return hooked(on("changeOwner", fd), [&] { return own().changeOwner(fd, owner, group); });
  };
  t.lock = [](int fd) { return hooked(on("lock", fd), [&] { return own().lock(fd); }); };
  t.close = [](int fd) {
    // A failed close still releases the descriptor, as close(2) does.
    Call call = on("close", fd);
    if (inCallback()) return own().close(fd);
    // Written out instead of using hooked, which would leave out the real close when a failure is
    // asked for and so leak the descriptor.
    if (before(call)) {
      own().close(fd);
      after(call, -1, EIO);
      errno = EIO;
      return -1;
    }
    const int result = own().close(fd);
    const int error = errno;
    after(call, result, error);
    errno = error;
    return result;
  };
  return t;
}

}  // namespace
}  // namespace detail

Hooks::Hooks() {
  detail::State& s = detail::state();
  {
    // The State outlives each Hooks, so the settings, count and record of the one before are
    // cleared here, before the table is installed and calls begin to arrive.
    const std::lock_guard<std::mutex> hold(s.lock);
    s.failAt = 0;
    s.fault = Fault::fails;
    s.named = false;
    s.keepBytes = false;
    s.diskSyncs = true;
    s.texts.clear();
    s.failed.clear();
    s.pauses.clear();
    s.calls.clear();
    s.descriptors.clear();
  }
  static const system_calls::table hooked = detail::hookedTable();
  system_calls::calls() = hooked;
}

// Puts back the system's table, not whatever was installed before, so Hooks cannot be nested.
Hooks::~Hooks() { system_calls::calls() = system_calls::systemTable(); }

// k counts from the making of the Hooks, not from here: after 5 calls the next one is the 6th, and
// failAt(3) with fails no longer hits any.
void Hooks::failAt(int k, Fault fault) {
  const std::lock_guard<std::mutex> hold(detail::state().lock);
  detail::state().failAt = k;
  detail::state().fault = fault;
}

void Hooks::withoutUnnamedFiles() {
  const std::lock_guard<std::mutex> hold(detail::state().lock);
  detail::state().named = true;
}

void Hooks::withoutDiskSyncs() {
  const std::lock_guard<std::mutex> hold(detail::state().lock);
  detail::state().diskSyncs = false;
}

void Hooks::keepWrittenBytes() {
  const std::lock_guard<std::mutex> hold(detail::state().lock);
  detail::state().keepBytes = true;
}

void Hooks::pauseBefore(const std::string& kind, const std::string& file, Callback then) {
  // kind and file are captured by value, since the predicate outlives this call.
  pauseWhen([kind, file](const Call& call) { return call.kind == kind && call.isOn(file); },
            std::move(then));
}

// Pauses are tried in the order they were set, so the earlier of two that match the same call runs
// first.
void Hooks::pauseWhen(Predicate which, Callback then) {
  const std::lock_guard<std::mutex> hold(detail::state().lock);
  detail::state().pauses.push_back({std::move(which), std::move(then), false});
}

// A pause counts as run from the moment it is chosen, so it can read true while its callback is
// still running.
std::vector<bool> Hooks::paused() const {
  const std::lock_guard<std::mutex> hold(detail::state().lock);
  std::vector<bool> done;
  for (const detail::Pause& pause : detail::state().pauses) done.push_back(pause.done);
  return done;
}

// A copy, which calls made later do not change. A call still under way is not in it, as after adds
// it only at its end.
std::vector<Call> Hooks::calls() const {
  const std::lock_guard<std::mutex> hold(detail::state().lock);
  return detail::state().calls;
}

std::string Hooks::failed() const {
  const std::lock_guard<std::mutex> hold(detail::state().lock);
  return detail::state().failed;
}

}  // namespace system_call_hooks
