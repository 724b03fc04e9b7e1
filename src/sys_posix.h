// The system calls behind the POSIX no-replace rename, replaceable so that the
// tests can drive it down each fallback.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace renumber {
namespace sys {
namespace posix {

struct Calls {
  // The kernel's own no-replace rename (renameat2 with RENAME_NOREPLACE, or
  // renamex_np with RENAME_EXCL); null where the system has none.
  int (*rename_exclusive)(const char* from, const char* to);
  int (*link)(const char*, const char*);
  int (*unlink)(const char*);
  int (*rename)(const char*, const char*);
  int (*lstat)(const char*, struct stat*);
  struct dirent* (*readdir)(DIR*);
  // What the kernel's hard-link protection goes by when link() says EPERM:
  // fs.protected_hardlinks (0 where the system has no such setting), the
  // user, and whether the user may read and write the source.
  int (*protected_hardlinks)();
  uid_t (*geteuid)();
  int (*faccessat)(int dirfd, const char* name, int mode, int flags);
  ssize_t (*write)(int, const void*, size_t);
  int (*fsync)(int);
};

extern Calls calls;
extern const Calls real_calls;

}  // namespace posix
}  // namespace sys
}  // namespace renumber
