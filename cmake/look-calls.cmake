# What the POSIX build can ask the system about a file without changing it,
# for the dry run's foresight: statx's attributes (immutable, append-only,
# mount root), and Linux's statfs, which tells tmpfs and the filesystems of a
# server apart. Sets look_calls to the compile definitions for them.
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

set(look_calls "")
cmake_push_check_state(RESET)
set(CMAKE_REQUIRED_DEFINITIONS -D_GNU_SOURCE)
check_cxx_source_compiles([[
#include <fcntl.h>
#include <sys/stat.h>
int main() {
  struct statx s;
  return statx(AT_FDCWD, "a", AT_SYMLINK_NOFOLLOW, STATX_TYPE, &s) +
         static_cast<int>(s.stx_attributes & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND | STATX_ATTR_MOUNT_ROOT));
}
]] RENUMBER_CHECK_STATX)
check_cxx_source_compiles([[
#include <linux/magic.h>
#include <sys/vfs.h>
int main() {
  struct statfs s;
  return statfs(".", &s) == 0 && s.f_type == TMPFS_MAGIC;
}
]] RENUMBER_CHECK_LINUX_STATFS)
cmake_pop_check_state()

if(RENUMBER_CHECK_STATX)
  list(APPEND look_calls RENUMBER_HAVE_STATX=1)
endif()
if(RENUMBER_CHECK_LINUX_STATFS)
  list(APPEND look_calls RENUMBER_HAVE_LINUX_STATFS=1)
endif()
