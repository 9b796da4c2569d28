// The unprivileged user nobody, whom the tests of a directory that others may write make
// the other party (where they run as root): the owner of files there, or a process that
// drops root to act as that user.
#ifndef VQR_TESTS_SUPPORT_NOBODY_H
#define VQR_TESTS_SUPPORT_NOBODY_H

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

namespace testing_support {

constexpr uid_t nobody = 65534;  // also its group

// Makes this process (a child about to act as someone else) user, in the group of the same
// number and no other: the supplementary groups go first and the user last, since only
// root may change them. False where that is refused.
inline bool becomeUser(uid_t user) {
  return ::setgroups(0, nullptr) == 0 && ::setgid(user) == 0 && ::setuid(user) == 0;
}

}  // namespace testing_support

#endif  // VQR_TESTS_SUPPORT_NOBODY_H
