// Each entry of the system calls' table does what its name says: a table filled by name
// cannot be misordered, and one whose entries were swapped (two of one type, such as
// statusAt and statusThroughAt) fails here. The table of checks holds one per entry, which
// the static_assert below holds to the table's size.
#include "datafile/internal/system_calls.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/test_support.h"

namespace {

using testing_support::case_printing::operator<<;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

// Runs each entry of the system's own table once against a fresh scratch directory and compares
// the outcome with what the plain system calls report. The rows of entryChecks become the
// parameters of SystemCallEntry, whose body builds a Scratch and calls the row's function on it.
// The checks reach the table through sys(), which is const, while the last test changes the table
// in use that system_calls::calls() hands out and has to put it back. Descriptors that a check
// opens are mostly held in a Closed, so an early return from a failed ASSERT still closes them.
const system_calls::table& sys() { return system_calls::systemTable(); }

// A scratch directory with a file "file" of 8 bytes, a symlink "link" to it, a directory
// "sub" and a symlink "sublink" to it, and the directory's descriptor.
struct Scratch {
  TempDir dir;
  int fd = -1;
  // ASSERT cannot be used in a constructor, as it returns a value of type void, so a failed step
  // here is reported and the check still runs. Both link targets are relative and resolve inside
  // the scratch directory.
  Scratch() {
    writeFile(dir / "file", "01234567");
    EXPECT_EQ(::symlink("file", (dir / "link").c_str()), 0);
    EXPECT_EQ(::mkdir((dir / "sub").c_str(), 0700), 0);
    EXPECT_EQ(::symlink("sub", (dir / "sublink").c_str()), 0);
    fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_GE(fd, 0);
  }
  ~Scratch() { ::close(fd); }
  // Looks with lstat, so a symlink gives its own inode and not its target's. A name that is not
  // there gives 0, which unlinkAt uses as the sign of removal.
  ino_t inodeOf(const std::string& name) const {
    struct stat st;
    return ::lstat((dir / name).c_str(), &st) == 0 ? st.st_ino : 0;
  }
  // Each call makes a new open file description with its own offset and locks. The caller has to
  // close it.
  int openFile(int flags = O_RDWR) const { return ::open((dir / "file").c_str(), flags); }
};

// Skips a negative descriptor, so the result of a call that may fail can be held before it is
// checked.
struct Closed {
  int fd;
  ~Closed() {
    if (fd >= 0) ::close(fd);
  }
};

// The checks bear the names of system calls and hide them in this namespace: an unqualified open
// here would be this function, so the system's own need the leading ::.
void open(Scratch& s) {
  const Closed made{sys().open((s.dir / "new").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600)};
  EXPECT_GE(made.fd, 0);
  EXPECT_EQ(sys().open((s.dir / "new").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600), -1);
  EXPECT_EQ(errno, EEXIST);
  const Closed followed{sys().open((s.dir / "link").c_str(), O_RDONLY, 0)};
  struct stat st;
  // Also catches a failed open, as fstat of -1 fails.
  ASSERT_EQ(::fstat(followed.fd, &st), 0);
  EXPECT_EQ(st.st_ino, s.inodeOf("file"));
}

void openToLink(Scratch& s) {
  const Closed through{sys().openToLink((s.dir / "link").c_str())};
  struct stat st;
  ASSERT_EQ(::fstat(through.fd, &st), 0);
  EXPECT_EQ(st.st_ino, s.inodeOf("file"));
  EXPECT_EQ(::write(through.fd, "x", 1), -1);  // read-only
  // The FIFO has no writer, so a blocking read-only open would hang the test instead of failing
  // it.
  ASSERT_EQ(::mkfifo((s.dir / "fifo").c_str(), 0600), 0);
  const Closed fifo{sys().openToLink((s.dir / "fifo").c_str())};  // never waits
  EXPECT_GE(fifo.fd, 0);
}

void openDirectory(Scratch& s) {
  const Closed dir{sys().openDirectory((s.dir / "sub").c_str())};
  struct stat st;
  ASSERT_EQ(::fstat(dir.fd, &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(sys().openDirectory((s.dir / "file").c_str()), -1);
  EXPECT_EQ(errno, ENOTDIR);
}

void createAt(Scratch& s) {
  const Closed made{sys().createAt(s.fd, "new", 0600)};
  EXPECT_GE(made.fd, 0);
  EXPECT_EQ(::write(made.fd, "x", 1), 1);
  EXPECT_EQ(readFile(s.dir / "new"), "x");
  EXPECT_EQ(sys().createAt(s.fd, "file", 0600), -1);
  EXPECT_EQ(errno, EEXIST);
  // The link has to dangle to tell the cases apart: a create that followed it would succeed and
  // make "nowhere", while a link to an existing file would be refused either way.
  ASSERT_EQ(::symlink("nowhere", (s.dir / "dangling").c_str()), 0);
  EXPECT_EQ(sys().createAt(s.fd, "dangling", 0600), -1);  // never made through a symlink
  EXPECT_FALSE(testing_support::fileExists(s.dir / "nowhere"));
}

void createUnnamed(Scratch& s) {
  const std::vector<std::string> before = testing_support::namesIn(s.dir.path());
  const Closed made{sys().createUnnamed(s.fd, 0600)};
  // EOPNOTSUPP comes from a file system without unnamed files, EISDIR from a kernel that does not
  // know the flag. Another error falls through to the assertion below and fails.
  if (made.fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) GTEST_SKIP() << "no O_TMPFILE";
  ASSERT_GE(made.fd, 0);
  struct stat st;
  ASSERT_EQ(::fstat(made.fd, &st), 0);
  EXPECT_EQ(st.st_nlink, 0u);
  EXPECT_EQ(testing_support::namesIn(s.dir.path()), before);
}

void linkUnnamed(Scratch& s) {
  const Closed made{sys().createUnnamed(s.fd, 0600)};
  // Skips on whatever error, since the check of createUnnamed reports the unexpected ones.
  if (made.fd < 0) GTEST_SKIP() << "no O_TMPFILE";
  ASSERT_EQ(sys().linkUnnamed(made.fd, s.fd, "named"), 0);
  struct stat st;
  ASSERT_EQ(::fstat(made.fd, &st), 0);
  EXPECT_EQ(s.inodeOf("named"), st.st_ino);
  EXPECT_EQ(sys().linkUnnamed(made.fd, s.fd, "file"), -1);  // never replaces
  EXPECT_EQ(errno, EEXIST);
}

void openLock(Scratch& s) {
  const Closed made{sys().openLock(s.fd, "lock", true)};
  EXPECT_GE(made.fd, 0);
  EXPECT_EQ(sys().openLock(s.fd, "lock", true), -1);
  EXPECT_EQ(errno, EEXIST);
  const Closed existing{sys().openLock(s.fd, "lock", false)};
  EXPECT_GE(existing.fd, 0);
  // The link's target exists, so the refusal can only come from the symlink itself.
  EXPECT_EQ(sys().openLock(s.fd, "link", false), -1);  // never through a symlink
  EXPECT_EQ(errno, ELOOP);
}

// Asks about "sublink" as statusThroughAt does, and the answers differ: the link here, the
// directory there. Swapped entries would therefore fail both checks.
void statusAt(Scratch& s) {
  struct stat st;
  ASSERT_EQ(sys().statusAt(s.fd, "sublink", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(sys().statusAt(s.fd, "file", &st), 0);
  EXPECT_EQ(st.st_ino, s.inodeOf("file"));
}

void statusThroughAt(Scratch& s) {
  struct stat st;
  ASSERT_EQ(sys().statusThroughAt(s.fd, "sublink", &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_ino, s.inodeOf("sub"));
}

void renameAt(Scratch& s) {
  // Taken before the rename, after which the name is gone. The same inode under "other" shows that
  // the file was moved, not copied.
  const ino_t file = s.inodeOf("file");
  writeFile(s.dir / "other", "other");
  ASSERT_EQ(sys().renameAt(s.fd, "file", "other"), 0);  // replaces
  EXPECT_FALSE(testing_support::fileExists(s.dir / "file"));
  EXPECT_EQ(s.inodeOf("other"), file);
}

void unlinkAt(Scratch& s) {
  ASSERT_EQ(sys().unlinkAt(s.fd, "link"), 0);  // the symlink itself
  EXPECT_EQ(s.inodeOf("link"), 0u);
  EXPECT_NE(s.inodeOf("file"), 0u);
  EXPECT_EQ(sys().unlinkAt(s.fd, "sub"), -1);  // never a directory
}

void listDirectory(Scratch& s) {
  std::vector<std::string> names;
  ASSERT_EQ(sys().listDirectory(s.fd, &names), 0);
  // Directory order is unspecified, hence the sort. The expected list also shows that the entry
  // leaves out "." and "..".
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"file", "link", "sub", "sublink"}));
}

void nameLimit(Scratch& s) {
  EXPECT_EQ(sys().nameLimit(s.fd), ::fpathconf(s.fd, _PC_NAME_MAX));
  // Without this, two failures of -1 would count as equal above.
  EXPECT_GT(sys().nameLimit(s.fd), 0);
}

void syncDirectoryAt(Scratch& s) {
  EXPECT_EQ(sys().syncDirectoryAt(s.fd), 0);
  // fsync fails with EBADF on an O_PATH descriptor, so an entry that merely passed its result on
  // would return -1 here.
  const Closed used{::open(s.dir.path().c_str(), O_PATH | O_DIRECTORY)};
  EXPECT_EQ(sys().syncDirectoryAt(used.fd), 0);  // nothing to sync with: no failure
}

void read(Scratch& s) {
  const Closed file{s.openFile(O_RDONLY)};
  char bytes[4];
  ASSERT_EQ(sys().read(file.fd, bytes, 3), 3);
  // The file holds 01234567: the first read takes 012 and moves the offset to 3, so the second
  // gives 345. A read at a fixed offset would give 012 again.
  ASSERT_EQ(sys().read(file.fd, bytes, 3), 3);  // from where the first ended
  EXPECT_EQ(std::string(bytes, 3), "345");
}

void pread(Scratch& s) {
  const Closed file{s.openFile(O_RDONLY)};
  char bytes[4];
  ASSERT_EQ(sys().pread(file.fd, bytes, 3, 4), 3);
  EXPECT_EQ(std::string(bytes, 3), "456");
  EXPECT_EQ(::lseek(file.fd, 0, SEEK_CUR), 0);  // the offset untouched
}

void write(Scratch& s) {
  const Closed file{s.openFile()};
  ASSERT_EQ(sys().write(file.fd, "ab", 2), 2);
  ASSERT_EQ(sys().write(file.fd, "cd", 2), 2);
  EXPECT_EQ(readFile(s.dir / "file"), "abcd4567");
}

void pwrite(Scratch& s) {
  const Closed file{s.openFile()};
  ASSERT_EQ(sys().pwrite(file.fd, "ab", 2, 6), 2);
  EXPECT_EQ(::lseek(file.fd, 0, SEEK_CUR), 0);
  EXPECT_EQ(readFile(s.dir / "file"), "012345ab");
}

void copyFileRange(Scratch& s) {
  const Closed from{s.openFile(O_RDONLY)};
  const Closed to{sys().createAt(s.fd, "copy", 0600)};
  // Three bytes from offset 2 are 234, and they land at offset 1 of an empty file, so byte 0 is a
  // hole that reads as NUL. Both offsets advance by the count: 2 to 5 and 1 to 4.
  off_t fromOffset = 2, toOffset = 1;
  ASSERT_EQ(sys().copyFileRange(from.fd, &fromOffset, to.fd, &toOffset, 3), 3);
  EXPECT_EQ(fromOffset, 5);
  EXPECT_EQ(toOffset, 4);
  // The literal is split because "\0234" would be read as the octal escape \023 followed by 4. The
  // length 4 keeps the leading NUL, at which the string would otherwise end.
  EXPECT_EQ(readFile(s.dir / "copy"), std::string("\0"
                                                  "234",
                                                  4));
}

void reserve(Scratch& s) {
  const Closed file{sys().createAt(s.fd, "reserved", 0600)};
  ASSERT_EQ(sys().reserve(file.fd, 1 << 20), 0);
  struct stat st;
  ASSERT_EQ(::fstat(file.fd, &st), 0);
  EXPECT_EQ(st.st_size, 0);  // the size stays
  // st_blocks counts units of 512 bytes, so 1 MiB needs at least 2048 of them, although the size
  // is still 0.
  EXPECT_GE(st.st_blocks * 512, 1 << 20);
}

void truncate(Scratch& s) {
  const Closed file{s.openFile()};
  ASSERT_EQ(sys().truncate(file.fd, 3), 0);
  EXPECT_EQ(readFile(s.dir / "file"), "012");
}

void fsync(Scratch& s) {
  const Closed file{s.openFile()};
  EXPECT_EQ(sys().fsync(file.fd), 0);
  EXPECT_EQ(sys().fsync(-1), -1);
}

void fdatasync(Scratch& s) {
  const Closed file{s.openFile()};
  EXPECT_EQ(sys().fdatasync(file.fd), 0);
  EXPECT_EQ(sys().fdatasync(-1), -1);
}

void syncFileRange(Scratch& s) {
  const Closed file{s.openFile()};
  ASSERT_EQ(::pwrite(file.fd, "x", 1, 0), 1);
  EXPECT_EQ(sys().syncFileRange(file.fd, 0, 0), 0);
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  const Closed in{pipe[0]}, out{pipe[1]};
  // ESPIPE is what sync_file_range gives for a pipe; fsync would give EINVAL, so the errno tells
  // the two apart.
  EXPECT_EQ(sys().syncFileRange(out.fd, 0, 0), -1);  // only a file has pages to write back
  EXPECT_EQ(errno, ESPIPE);
}

void fileStatus(Scratch& s) {
  const Closed file{s.openFile(O_RDONLY)};
  struct stat st;
  ASSERT_EQ(sys().fileStatus(file.fd, &st), 0);
  EXPECT_EQ(st.st_ino, s.inodeOf("file"));
  EXPECT_EQ(st.st_size, 8);
}

void changeMode(Scratch& s) {
  const Closed file{s.openFile()};
  ASSERT_EQ(sys().changeMode(file.fd, 0640), 0);
  struct stat st;
  ASSERT_EQ(::stat((s.dir / "file").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

void lock(Scratch& s) {
  // Two separate opens, as the lock belongs to the open file description: locking again through
  // the first would succeed, and so would a lock owned by the process.
  const Closed first{s.openFile(O_RDONLY)}, second{s.openFile(O_RDONLY)};
  ASSERT_EQ(sys().lock(first.fd), 0);
  EXPECT_EQ(sys().lock(second.fd), -1);  // never waits
  EXPECT_EQ(errno, EWOULDBLOCK);
}

void close(Scratch& s) {
  // Not held in a Closed, since the entry under test closes it and a second close could hit a
  // reused number.
  const int fd = s.openFile(O_RDONLY);
  ASSERT_EQ(sys().close(fd), 0);
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
}

// The name becomes part of the test's name, so it has to be unique and made of characters that
// GoogleTest accepts there.
struct EntryCheck {
  const char* name;
  void (*check)(Scratch&);
};

// The order of the rows is free. The assertion after them compares sizes: 28 rows of 8-byte
// function pointers make 224 bytes, which holds only while the table consists of nothing but
// function pointers.
constexpr EntryCheck entryChecks[] = {
    {"open", open},
    {"openToLink", openToLink},
    {"openDirectory", openDirectory},
    {"createAt", createAt},
    {"createUnnamed", createUnnamed},
    {"linkUnnamed", linkUnnamed},
    {"openLock", openLock},
    {"statusAt", statusAt},
    {"statusThroughAt", statusThroughAt},
    {"renameAt", renameAt},
    {"unlinkAt", unlinkAt},
    {"listDirectory", listDirectory},
    {"nameLimit", nameLimit},
    {"syncDirectoryAt", syncDirectoryAt},
    {"read", read},
    {"pread", pread},
    {"write", write},
    {"pwrite", pwrite},
    {"copyFileRange", copyFileRange},
    {"reserve", reserve},
    {"truncate", truncate},
    {"fsync", fsync},
    {"fdatasync", fdatasync},
    {"syncFileRange", syncFileRange},
    {"fileStatus", fileStatus},
    {"changeMode", changeMode},
    {"lock", lock},
    {"close", close},
};
// An entry added to the table needs its check here.
static_assert(sizeof(system_calls::table) == std::size(entryChecks) * sizeof(void (*)()),
              "one check per entry of system_calls::table");

class SystemCallEntry : public testing::TestWithParam<EntryCheck> {};

TEST_P(SystemCallEntry, DoesWhatItsNameSays) {
  // Built anew for each entry, as the checks rename, remove and overwrite its files.
  Scratch scratch;
  GetParam().check(scratch);
}

INSTANTIATE_TEST_SUITE_P(Entries, SystemCallEntry, testing::ValuesIn(entryChecks),
                         testing_support::namedBy(&EntryCheck::name));

TEST(SystemCalls, InUseAreTheSystemsOwnUntilATestSwapsOne) {
  system_calls::table& calls = system_calls::calls();
  EXPECT_EQ(calls.statusAt, sys().statusAt);
  // Changes the table for the whole process. The checks up to the restoring assignment are
  // EXPECTs, so a failure cannot return early and leave later tests with a statusAt that fails.
  calls.statusAt = [](int, const char*, struct stat*) { return -1; };
  EXPECT_NE(calls.statusAt, sys().statusAt);
  calls = sys();
  EXPECT_EQ(calls.statusAt, sys().statusAt);
}

}  // namespace
