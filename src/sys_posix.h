// The system calls behind the POSIX no-replace rename, replaceable so that the
// tests can drive it down each fallback.
#pragma once

#include <sys/stat.h>

namespace renumber {
namespace sys {
namespace posix {

struct Calls {
  int (*renameat2)(int, const char*, int, const char*, unsigned);
  int (*link)(const char*, const char*);
  int (*unlink)(const char*);
  int (*rename)(const char*, const char*);
  int (*lstat)(const char*, struct stat*);
};

extern Calls calls;
extern const Calls real_calls;

}  // namespace posix
}  // namespace sys
}  // namespace renumber
