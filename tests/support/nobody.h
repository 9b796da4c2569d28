// The unprivileged user nobody, whom the tests of a directory that others may write make
// the other party (where they run as root): the owner of files there, or a process that
// drops root to act as that user.
#ifndef VQR_TESTS_SUPPORT_NOBODY_H
#define VQR_TESTS_SUPPORT_NOBODY_H

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>
#include <string>

namespace testing_support {

constexpr uid_t nobody = 65534;  // also its group

// Makes this process (a child about to act as someone else) user, in the group of the same
// number and no other: the supplementary groups go first and the user last, since only
// root may change them. False where that is refused.
inline bool becomeUser(uid_t user) {
  return ::setgroups(0, nullptr) == 0 && ::setgid(user) == 0 && ::setuid(user) == 0;
}

// "" when user may search or execute (X_OK) each of paths, as the kernel decides it for a
// process of that user; else the first path it cannot reach, in a sentence for a test's
// skip line. The tree may lie where only its owner may enter (/root, a 0700 directory
// from mktemp -d): a test that runs something as user checks first (as root).
inline std::string unreachableBy(uid_t user, std::initializer_list<std::string> paths) {
  for (const std::string& path : paths) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(becomeUser(user) && ::access(path.c_str(), X_OK) == 0 ? 0 : 1);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
      return "user " + std::to_string(user) + " cannot search or run " + path;
  }
  return "";
}

}  // namespace testing_support

#endif  // VQR_TESTS_SUPPORT_NOBODY_H
