// POSIX: the system calls that the seam's files make through `posix::calls`,
// which the tests replace. The kernel's own no-replace rename is the one
// CMake found, if any.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>  // renameat2, renamex_np
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "sys_posix.h"

namespace renumber {
namespace sys {
namespace posix {

namespace {

#if defined(RENUMBER_HAVE_RENAMEAT2)
int kernel_rename_exclusive(const char* from, const char* to) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}
#elif defined(RENUMBER_HAVE_RENAMEX_NP)
int kernel_rename_exclusive(const char* from, const char* to) { return ::renamex_np(from, to, RENAME_EXCL); }
#else
constexpr int (*kernel_rename_exclusive)(const char*, const char*) = nullptr;
#endif

// A file of /proc or /sys, whole; empty where it cannot be read.
std::string read_small_file(const char* path) {
  std::string text;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  // Read to its end, so that any size of chunk does; one of a page takes
  // the files read here in a read or two.
  char chunk[4096];
  for (ssize_t k; (k = ::read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(k));
  ::close(fd);
  return text;
}

// fs.protected_hardlinks of Linux; other systems have no such protection.
int read_protected_hardlinks() {
  return std::atoi(read_small_file("/proc/sys/fs/protected_hardlinks").c_str());
}

}  // namespace

constexpr Calls real_calls = {
    kernel_rename_exclusive,  ::link,    ::unlink,    ::rename, ::lstat, ::readdir,
    read_protected_hardlinks, ::geteuid, ::faccessat, ::write,  ::fsync, read_small_file};
Calls calls = real_calls;

}  // namespace posix
}  // namespace sys
}  // namespace renumber
