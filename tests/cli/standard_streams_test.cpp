// A program started with standard streams closed: each closed one is opened on /dev/null,
// for the direction it is not used in, so that no file the program opens later gets
// descriptor 0, 1 or 2 and using the stream still fails.
#include "cli/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

// In a child with the descriptors closed: 0 when each of 0, 1 and 2 is /dev/null or
// was left as it was, and the next file opened gets a descriptor above them.
int childWith(const std::vector<int>& closed) {
  const pid_t pid = ::fork();
  if (pid != 0) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
  struct stat null;
  if (::stat("/dev/null", &null) != 0) ::_exit(10);
  for (const int fd : closed) ::close(fd);
  if (!cli::openMissingStandardStreams()) ::_exit(11);
  for (const int fd : closed) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_rdev != null.st_rdev || !S_ISCHR(st.st_mode)) ::_exit(12);
    const int access = ::fcntl(fd, F_GETFL) & O_ACCMODE;
    if (access != (fd == 0 ? O_WRONLY : O_RDONLY)) ::_exit(13);
    char byte = 'x';
    if ((fd == 0 ? ::read(fd, &byte, 1) : ::write(fd, &byte, 1)) != -1 || errno != EBADF)
      ::_exit(15);
  }
  const int next = ::open("/dev/null", O_RDWR);
  ::_exit(next > 2 ? 0 : 14);
}

TEST(StandardStreams, ClosedOnesAreOpenedOnDevNull) {
  const std::vector<std::vector<int>> cases = {{}, {0}, {1}, {2}, {1, 2}, {0, 2}, {0, 1, 2}};
  for (const auto& closed : cases) {
    EXPECT_EQ(childWith(closed), 0) << ::testing::PrintToString(closed);
  }
}

}  // namespace
