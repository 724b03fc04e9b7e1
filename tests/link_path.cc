// The program again, renaming down the link fallback, as it does where the
// kernel's no-replace rename is refused (NFS, FUSE). The environment sets
// more of the seam, so that the tests can drive each path:
//   RENUMBER_TEST_NO_LINKS=1         link() refused with EPERM, as FAT and exFAT
//                                    refuse it: a look and a plain rename remain
//   RENUMBER_TEST_LOCK_WAIT_MS=N     the wait for the folder's lock
//   RENUMBER_TEST_FLOCK_ERRNO=N      flock refused with errno N (ENOLCK: NFS)
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "program.h"
#include "sys_posix.h"

namespace {

namespace posix = renumber::sys::posix;

int flock_errno;

// As the kernel's link() does, a missing source and a taken target are told
// before the refusal.
int link_refused(const char* from, const char* to) {
  struct stat st;
  if (::lstat(from, &st) != 0) return -1;
  errno = ::lstat(to, &st) == 0 ? EEXIST : EPERM;
  return -1;
}

int flock_refused(int, int) {
  errno = flock_errno;
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  posix::calls.rename_exclusive = nullptr;
  if (std::getenv("RENUMBER_TEST_NO_LINKS")) posix::calls.link = link_refused;
  if (const char* ms = std::getenv("RENUMBER_TEST_LOCK_WAIT_MS")) posix::calls.lock_wait_ms = std::atoi(ms);
  if (const char* err = std::getenv("RENUMBER_TEST_FLOCK_ERRNO")) {
    flock_errno = std::atoi(err);
    posix::calls.flock = flock_refused;
  }
  return renumber::program(argc, argv);
}
