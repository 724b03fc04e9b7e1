# Which calls the POSIX build can use beyond POSIX itself. Sets
# system_calls to their compile definitions:
# - the no-replace rename (renameat2 on Linux, renamex_np on macOS); without
#   one the program renames through link then unlink, or check then rename;
# - what the dry run can ask about a file without changing it: statx's
#   attributes (immutable, append-only, mount root), and Linux's statfs,
#   which tells tmpfs and the filesystems of a server apart.
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

cmake_push_check_state(RESET)
set(CMAKE_REQUIRED_DEFINITIONS -D_GNU_SOURCE)
# glibc 2.28 and later declare renameat2 in <stdio.h>; Linux 3.15 and later
# carry it out.
check_cxx_source_compiles([[
#include <fcntl.h>
#include <stdio.h>
int main() { return renameat2(AT_FDCWD, "a", AT_FDCWD, "b", RENAME_NOREPLACE); }
]] RENUMBER_CHECK_RENAMEAT2)
if(APPLE)
  check_cxx_source_compiles([[
#include <stdio.h>
int main() { return renamex_np("a", "b", RENAME_EXCL); }
]] RENUMBER_CHECK_RENAMEX_NP)
endif()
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

set(system_calls "")
foreach(call RENAMEAT2 RENAMEX_NP STATX LINUX_STATFS)
  if(RENUMBER_CHECK_${call})
    list(APPEND system_calls RENUMBER_HAVE_${call}=1)
  endif()
endforeach()
